// The check of a signature file: why a line will never mean what its author
// wrote, found by reading the file with the tool's own line parser.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// A line needs this many fixed bytes to name a toolchain, not any file.
constexpr std::size_t kCheckMinFixed = 8;
// Earlier lines compared with each line for shadowing, per fixed byte of
// the line, beyond those with exactly the same fixed bytes.
constexpr std::size_t kShadowCandidates = 32;

struct Finding {
    std::uint64_t line = 0;  // 1-based, lines cut at CR and CR LF
    bool error = false;
    std::string text;
};

struct FileCheck {
    std::vector<Finding> findings;
    std::uint64_t lines = 0;
    std::uint64_t signatures = 0;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
};

FileCheck CheckSignatureFile(std::string_view data);

// "FILE:LINE: error: text" lines, then the summary line.
std::string CheckReport(const FileCheck& check, std::string_view file);

}  // namespace vexa
