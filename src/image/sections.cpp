#include "image/sections.h"

#include <algorithm>
#include <cstring>

#include "image/little_endian.h"

namespace vexa {
namespace {

// The signature and the file header come before the optional header.
constexpr std::int64_t kOptionalHeaderOffset = 24;

// Entries are fetched in blocks so a table of 65,535 entries takes a few
// dozen reads rather than one per entry.
constexpr std::size_t kEntriesPerRead = 1024;

}  // namespace

std::string Name(const SectionEntry& entry) {
    return std::string(entry.bytes.begin(), entry.bytes.begin() + kSectionNameSize);
}

std::int64_t SectionEntryPosition(const DosHeader& dos, const PeHeader& pe, std::uint32_t index) {
    return static_cast<std::int64_t>(e_lfanew(dos)) + kOptionalHeaderOffset + 1 + SizeOfOptionalHeader(pe) +
           static_cast<std::int64_t>(kSectionEntrySize) * index;
}

SectionTable ReadSectionTable(InputFile& image, const DosHeader& dos, const PeHeader& pe) {
    const std::uint32_t count = NumberOfSections(pe);
    // Entries are appended as they are copied, so the table's memory is
    // written once, while the block is still in the cache.
    SectionTable table;
    if (count == 0) return table;
    table.reserve(count);
    std::vector<std::uint8_t> block(kEntriesPerRead * kSectionEntrySize, 0);
    // All entries but the last, in blocks: the bytes are those of reading
    // each entry on its own.
    for (std::uint32_t first = 0; first + 1 < count; first += kEntriesPerRead) {
        const std::uint32_t n = std::min<std::uint32_t>(kEntriesPerRead, count - 1 - first);
        const std::size_t size = static_cast<std::size_t>(n) * kSectionEntrySize;
        std::fill(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size), 0);
        ReadImageBytesAt(image, SectionEntryPosition(dos, pe, first), block.data(), size);
        for (std::uint32_t k = 0; k < n; ++k) {
            table.emplace_back();
            std::memcpy(table.back().bytes.data(), block.data() + k * kSectionEntrySize, kSectionEntryKept);
        }
    }
    // The last entry on its own, so the read position ends where the
    // entry-by-entry reading leaves it.
    std::fill(block.begin(), block.begin() + kSectionEntrySize, 0);
    ReadImageBytesAt(image, SectionEntryPosition(dos, pe, count - 1), block.data(), kSectionEntrySize);
    table.emplace_back();
    std::memcpy(table.back().bytes.data(), block.data(), kSectionEntryKept);
    return table;
}

std::ptrdiff_t SectionOfRva(const SectionTable& table, std::uint32_t address) {
    std::ptrdiff_t found = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (address < VirtualAddress(table[i])) continue;
        const bool last = i + 1 == table.size();
        if (last || address < VirtualAddress(table[i + 1])) found = static_cast<std::ptrdiff_t>(i);
    }
    return found;
}

std::uint32_t FilePositionOfRva(const SectionTable& table, std::uint32_t address) {
    const std::ptrdiff_t index = SectionOfRva(table, address);
    if (index < 0) return 0;
    const SectionEntry& entry = table[static_cast<std::size_t>(index)];
    return address - VirtualAddress(entry) + PointerToRawData(entry);  // wraps modulo 2^32
}

}  // namespace vexa
