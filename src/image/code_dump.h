// The code bytes at the entry point, read as the report reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/headers.h"
#include "image/input_file.h"
#include "image/sections.h"

namespace vexa {

// The number of code bytes dumped at the entry point; it also sizes the
// dump lines and the signature pattern.
constexpr std::size_t kCodeDumpSize = 32;

using CodeDump = std::array<std::uint8_t, kCodeDumpSize>;

// The 32 bytes at the entry point: through the section that maps it, or on
// from the last read when no section does. The image stays open.
CodeDump ReadCodeDump(InputFile& image, const PeHeader& pe, const SectionTable& table);

// How many leading bytes of the dump are the entry section's own data:
// inside its raw data, its virtual size (when set) and the file of
// `file_length` bytes. 0 when the entry point is 0 or maps to no section.
std::size_t CodeLength(std::int64_t file_length, const PeHeader& pe, const SectionTable& table);

}  // namespace vexa
