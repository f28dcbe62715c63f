// The lines of the report that describe the image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "image/code_dump.h"
#include "image/headers.h"
#include "image/input_file.h"
#include "image/sections.h"
#include "output/output.h"

namespace vexa {

std::string SubsystemName(std::uint16_t subsystem);
std::string MachineName(std::uint16_t machine);
void WriteHeaderSummary(Output& out, const PeHeader& pe);

std::string DirectoryName(std::size_t index);  // exactly 20 characters
void WriteDirectoryTable(Output& out, const PeHeader& pe);

void WriteSectionListing(Output& out, const SectionTable& table);

// Where a section ends in memory and in the file, as the listing compares
// them: start plus size modulo 2^32, then taken as signed.
std::int64_t VirtualEnd(const SectionEntry& entry);
std::int64_t RealEnd(const SectionEntry& entry);
// How many bytes `start` lies below the previous section's end: 1 to
// 2,147,483,647 for a warning, 0 for none. Exact.
inline std::int64_t OverlapBytes(std::uint32_t start, std::int64_t previous_end) {
    const std::int64_t begin = start;
    return begin < previous_end ? previous_end - begin : 0;
}

// Prints the entry point and the code found there.
void WriteEntryPointDump(Output& out, const PeHeader& pe, const CodeDump& code);

}  // namespace vexa
