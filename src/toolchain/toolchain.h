// What built an image, from its structure rather than its entry point: the
// Rich header, the run-time DLLs it imports, Go's build information, the
// .NET metadata, the compilers' identification texts, the sections a packer
// leaves and the data appended after the last section. Every read is
// bounded by the file; nothing is sized by a count the file declares.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/examine.h"
#include "image/input_file.h"

namespace vexa {

struct Toolchain {
    std::string name;                   // empty: nothing certain was found
    std::string version;                // empty: the file does not state it
    std::vector<std::string> evidence;  // the facts read, most telling first
};

// Reads the open image whose examination is `found` (a PE image whose
// checks passed). The read position of `image` is left anywhere.
[[nodiscard]] Toolchain IdentifyToolchain(InputFile& image, const Examination& found);

// The Visual Studio release whose linker of version `linker_major`.
// `linker_minor` carries build number `build` in a Rich header, or nullptr
// for a build not in the table.
const char* VisualStudioRelease(std::uint8_t linker_major, std::uint8_t linker_minor, std::uint32_t build);

}  // namespace vexa
