// A sample as the maker reads it: what the report reads of it, by the
// report's own examination, and what decoding needs besides.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/code_dump.h"

namespace vexa {

// What the report reads of one sample, and what decoding needs besides.
struct Sample {
    std::uint16_t machine = 0;
    std::uint64_t image_base = 0;
    std::uint32_t size_of_image = 0;
    // Where the code lies: the fill after a jump runs up to the next
    // boundary of the address, not of the dump.
    std::uint32_t entry_rva = 0;
    CodeDump code{};
    // How many leading bytes of `code` are the entry section's own data
    // (inside its raw data, its virtual size and the file): 0 when the
    // entry point is 0 or maps to no section.
    std::size_t code_length = 0;
};

// Why a sample was not read: it is missing or a folder, it could not be
// opened, or it is no PE image (too short, no MZ header, no PE header).
enum class SampleFailure { None, NotFound, IsDirectory, Unreadable, NotPeImage };

// Reads a sample by the report's own examination. On failure, `failure`
// gets the report's failure message, with the system's reason for a file
// that cannot be opened ("is a directory" for a folder), and `kind` says
// which failure it was.
[[nodiscard]] bool ReadSample(const std::string& path, Sample& sample, std::string& failure,
                              SampleFailure& kind);
[[nodiscard]] bool ReadSample(const std::string& path, Sample& sample, std::string& failure);

// The name of what built a sample, from its structure (empty when nothing
// certain was found), in the form a line's name takes: its commas become
// semicolons.
std::string SampleToolchain(const std::string& path);

// A sample file to read: named on the command line or in a list, or found
// in a folder, where files that are no PE images are skipped quietly.
struct SamplePath {
    std::string path;
    bool in_folder = false;
};

// The files of the named samples, every folder among them read whole: all
// of them sorted by path, each path once. A folder that cannot be read
// goes into `unreadable_folders`, with what was found of the others kept.
std::vector<SamplePath> ExpandSamplePaths(const std::vector<std::string>& named,
                                          const std::vector<std::string>& listed,
                                          std::vector<std::string>& unreadable_folders);

}  // namespace vexa
