// The section table and the mapping of relative virtual addresses to
// 1-based file positions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "image/headers.h"
#include "image/input_file.h"
#include "image/little_endian.h"

namespace vexa {

constexpr std::size_t kSectionEntrySize = 40;  // IMAGE_SECTION_HEADER
constexpr std::size_t kSectionNameSize = 8;
// The report uses the name and the four fields after it, so an entry keeps
// its first 24 bytes: a table of 65,535 entries then takes 1.5 MB, not 2.6.
constexpr std::size_t kSectionEntryKept = 24;

struct SectionEntry {
    std::array<std::uint8_t, kSectionEntryKept> bytes{};  // the entry's first bytes, as read
};

using SectionTable = std::vector<SectionEntry>;

// IMAGE_SECTION_HEADER field offsets.
constexpr std::size_t kOffsetVirtualSize = 8;
constexpr std::size_t kOffsetVirtualAddress = 12;
constexpr std::size_t kOffsetSizeOfRawData = 16;
constexpr std::size_t kOffsetPointerToRawData = 20;

std::string Name(const SectionEntry& entry);  // the 8 raw bytes, 00h included

inline std::uint32_t VirtualSize(const SectionEntry& entry) {
    return LoadU32Le(entry.bytes.data(), kOffsetVirtualSize);
}
inline std::uint32_t VirtualAddress(const SectionEntry& entry) {
    return LoadU32Le(entry.bytes.data(), kOffsetVirtualAddress);
}
inline std::uint32_t SizeOfRawData(const SectionEntry& entry) {
    return LoadU32Le(entry.bytes.data(), kOffsetSizeOfRawData);
}
inline std::uint32_t PointerToRawData(const SectionEntry& entry) {
    return LoadU32Le(entry.bytes.data(), kOffsetPointerToRawData);
}

// 1-based position of section entry `index`, computed exactly.
std::int64_t SectionEntryPosition(const DosHeader& dos, const PeHeader& pe, std::uint32_t index);

// Reads all NumberOfSections entries. Leaves the read position where reading
// them one after the other would: past the last entry, at the end of the
// file, or at the last entry's own position when that lies past the end.
SectionTable ReadSectionTable(InputFile& image, const DosHeader& dos, const PeHeader& pe);

// The index of the last entry whose range holds `address` (the RVA plus
// one): from its VirtualAddress up to the next entry's, or without end for
// the last entry. -1 when none holds it.
std::ptrdiff_t SectionOfRva(const SectionTable& table, std::uint32_t address);

// Maps `address` (the RVA plus one) through the last entry whose range holds
// it. Gives the 1-based file position, modulo 2^32, or 0 when none matches.
std::uint32_t FilePositionOfRva(const SectionTable& table, std::uint32_t address);

}  // namespace vexa
