#include <cstring>

#include "image/little_endian.h"
#include "output/format.h"
#include "report/report.h"

namespace vexa {
namespace {

constexpr std::size_t kRowSize = 47;

// Stores the eight bytes of `word`, lowest first, whatever the host's order.
void StoreU64Le(char* place, std::uint64_t word) {
    place[0] = static_cast<char>(word & 0xFF);
    place[1] = static_cast<char>((word >> 8) & 0xFF);
    place[2] = static_cast<char>((word >> 16) & 0xFF);
    place[3] = static_cast<char>((word >> 24) & 0xFF);
    place[4] = static_cast<char>((word >> 32) & 0xFF);
    place[5] = static_cast<char>((word >> 40) & 0xFF);
    place[6] = static_cast<char>((word >> 48) & 0xFF);
    place[7] = static_cast<char>((word >> 56) & 0xFF);
}

// The two hexadecimal digits of every byte value, the first in the low byte.
struct HexPairs {
    std::uint16_t pair[256];
    constexpr HexPairs() : pair() {
        constexpr char digits[] = "0123456789ABCDEF";
        for (int b = 0; b < 256; ++b) {
            pair[b] = static_cast<std::uint16_t>(static_cast<unsigned char>(digits[b >> 4]) |
                                                 (static_cast<unsigned char>(digits[b & 15]) << 8));
        }
    }
};
constexpr HexPairs kHexPairs;

// HexField with width 8 into a 9-character column: every 32-bit value fits.
// The eight places are formed as one word, highest digit first, and the
// leading zeros become spaces.
inline void PutHexColumn(char* column, std::uint32_t value) {
    std::uint64_t word = static_cast<std::uint64_t>(kHexPairs.pair[value >> 24]) |
                         (static_cast<std::uint64_t>(kHexPairs.pair[(value >> 16) & 0xFF]) << 16) |
                         (static_cast<std::uint64_t>(kHexPairs.pair[(value >> 8) & 0xFF]) << 32) |
                         (static_cast<std::uint64_t>(kHexPairs.pair[value & 0xFF]) << 48);
    // The natural text has (significant bits + 3) / 4 digits, at least one.
    const int count = (32 - __builtin_clz(value | 1u) + 3) / 4;
    if (count < 8) {
        const std::uint64_t leading = ~0ULL >> (8 * count);  // the low 8 - count bytes
        word = (word & ~leading) | (0x2020202020202020ULL & leading);
    }
    StoreU64Le(column, word);
    column[8] = 'h';
}

// The row, formatted in place: a table may have 65,535 of them.
void FormatSectionRow(char* row, const SectionEntry& entry) {
    StoreU64Le(row, LoadU64Le(entry.bytes.data(), 0));  // the 8 name bytes as they are
    row[8] = ' ';
    PutHexColumn(row + 9, VirtualAddress(entry));
    PutHexColumn(row + 18, VirtualSize(entry));
    row[27] = ' ';
    row[28] = ' ';
    PutHexColumn(row + 29, PointerToRawData(entry));
    PutHexColumn(row + 38, SizeOfRawData(entry));
}

// Warns when `start` lies below the previous end; the comparison and the
// difference are exact, and always 1 to 2,147,483,647.
template <std::size_t N>
void WriteOverlap(Output& out, const char (&warning)[N], std::uint32_t start, std::int64_t previous_end) {
    const std::int64_t overlap = OverlapBytes(start, previous_end);
    if (overlap == 0) return;
    EndLine(out);
    char digits[kMaxDecimalDigits];
    const char* const first = PutDecimalDigits(digits + sizeof digits, static_cast<std::uint64_t>(overlap));
    const std::size_t count = static_cast<std::size_t>(digits + sizeof digits - first);
    constexpr char kTail[] = " bytes!";
    char* line = WriteTextInPlace(out, (N - 1) + 1 + count + (sizeof kTail - 1));
    // Copies of a size known here are inlined as a few moves.
    std::memcpy(line, warning, N - 1);
    line += N - 1;
    *line++ = ' ';  // the sign place of a positive number, as DecimalText writes it
    for (std::size_t k = 0; k < count; ++k) line[k] = first[k];  // at most ten digits
    std::memcpy(line + count, kTail, sizeof kTail - 1);
}

}  // namespace

std::int64_t VirtualEnd(const SectionEntry& entry) {
    return SignedOf(VirtualAddress(entry) + VirtualSize(entry));
}

std::int64_t RealEnd(const SectionEntry& entry) {
    return SignedOf(PointerToRawData(entry) + SizeOfRawData(entry));
}

void WriteSectionListing(Output& out, const SectionTable& table) {
    WriteText(out, "Section   V.Offset   V.Size   R.Offset   R.Size");
    EndLine(out);
    std::int64_t previous_virtual_end = 0;
    std::int64_t previous_real_end = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SectionEntry& entry = table[i];
        FormatSectionRow(WriteTextInPlace(out, kRowSize), entry);
        if (i > 0) {
            WriteOverlap(out, "* Virtual address overlap with previous section by", VirtualAddress(entry),
                         previous_virtual_end);
            WriteOverlap(out, "* Real address overlap with previous section by", PointerToRawData(entry),
                         previous_real_end);
        }
        EndLine(out);
        previous_virtual_end = VirtualEnd(entry);
        previous_real_end = RealEnd(entry);
    }
}

}  // namespace vexa
