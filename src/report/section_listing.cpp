#include <cstring>

#include "image/little_endian.h"
#include "report/report.h"
#include "run/format.h"

namespace vexa {
namespace {

constexpr int kNameColumnWidth = 9;
constexpr std::int16_t kNumberColumnWidth = 8;

// The end of a range, taken modulo 2^32 and then as a signed value.
std::int64_t SignedEnd(std::uint32_t start, std::uint32_t size) {
    return SignedOf(start + size);
}

constexpr std::size_t kRowSize = 47;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// HexField with width 8 into a 9-character column: every 32-bit value fits.
void PutHexColumn(char* column, std::uint32_t value) {
    std::size_t k = 8;
    do {
        column[--k] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (k > 0) column[--k] = ' ';
    column[8] = 'h';
}

// The row, built in a fixed buffer: a table may have 65,535 of them.
void FormatSectionRow(char (&row)[kRowSize], const SectionEntry& entry) {
    for (std::size_t k = 0; k < kSectionNameSize; ++k) row[k] = static_cast<char>(entry.bytes[k]);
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
void WriteOverlap(Output& out, std::string_view warning, std::uint32_t start, std::int64_t previous_end) {
    if (static_cast<std::int64_t>(start) >= previous_end) return;
    EndLine(out);
    char line[96];
    std::memcpy(line, warning.data(), warning.size());
    std::size_t used = warning.size();
    std::uint64_t bytes = static_cast<std::uint64_t>(previous_end - start);
    char digits[20];
    std::size_t first = sizeof digits;
    do {
        digits[--first] = static_cast<char>('0' + bytes % 10);
        bytes /= 10;
    } while (bytes != 0);
    line[used++] = ' ';  // the sign place of a positive number
    std::memcpy(line + used, digits + first, sizeof digits - first);
    used += sizeof digits - first;
    std::memcpy(line + used, " bytes!", 7);
    WriteText(out, std::string_view(line, used + 7));
}

}  // namespace

void WriteSectionListing(Output& out, const SectionTable& table) {
    WriteText(out, "Section   V.Offset   V.Size   R.Offset   R.Size");
    EndLine(out);
    std::int64_t previous_virtual_end = 0;
    std::int64_t previous_real_end = 0;
    char row[kRowSize];
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SectionEntry& entry = table[i];
        FormatSectionRow(row, entry);
        WriteText(out, std::string_view(row, kRowSize));
        if (i > 0) {
            WriteOverlap(out, "* Virtual address overlap with previous section by",
                         VirtualAddress(entry), previous_virtual_end);
            WriteOverlap(out, "* Real address overlap with previous section by",
                         PointerToRawData(entry), previous_real_end);
        }
        EndLine(out);
        previous_virtual_end = SignedEnd(VirtualAddress(entry), VirtualSize(entry));
        previous_real_end = SignedEnd(PointerToRawData(entry), SizeOfRawData(entry));
    }
}

}  // namespace vexa
