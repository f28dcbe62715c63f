// The check of a signature file: why a line will never mean what its author
// wrote, found by reading the file with the tool's own line parser.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Earlier lines compared with each line for shadowing, per fixed byte of
// the line, beyond those with exactly the same fixed bytes.
constexpr std::size_t kShadowCandidates = 32;

struct Finding {
    std::uint64_t line = 0;  // 1-based, lines cut at CR and CR LF
    bool error = false;
    // A note is no finding against the file: a warning that a directive
    // allowed, with its reason.
    bool note = false;
    std::string text;
};

// A comment just before a line that is short on purpose allows its
// few-fixed warning, and says why; the tool reads it as a comment.
constexpr std::string_view kCheckDirective = "#check:";
constexpr std::string_view kAllowFewFixed = "allow few-fixed:";

struct FileCheck {
    // With a sink set, each finding goes to it as it is found instead of
    // into `findings`, so that a file of millions of lines needs no list.
    std::function<void(const Finding&)> sink;
    std::vector<Finding> findings;
    std::uint64_t lines = 0;
    std::uint64_t signatures = 0;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    std::uint64_t allowed = 0;  // warnings that a directive allowed, as notes
};

FileCheck CheckSignatureFile(std::string_view data);
void CheckSignatureFile(std::string_view data, FileCheck& check);

// One finding as "FILE:LINE: error|warning|note: text" with its line end.
std::string FindingLine(const Finding& finding, std::string_view file);

// The summary line, with its line end.
std::string CheckSummary(const FileCheck& check);

// The findings held in `check`, then the summary line.
std::string CheckReport(const FileCheck& check, std::string_view file);

}  // namespace vexa
