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

std::string SectionRow(const SectionEntry& entry) {
    std::string row = PadField(Name(entry), kNameColumnWidth);
    row += HexField(VirtualAddress(entry), kNumberColumnWidth);
    row += HexField(VirtualSize(entry), kNumberColumnWidth);
    row += "  ";
    row += HexField(PointerToRawData(entry), kNumberColumnWidth);
    row += HexField(SizeOfRawData(entry), kNumberColumnWidth);
    return row;
}

// Warns when `start` lies below the previous end; the comparison and the
// difference are exact.
void WriteOverlap(Output& out, const char* what, std::uint32_t start, std::int64_t previous_end) {
    if (static_cast<std::int64_t>(start) >= previous_end) return;
    EndLine(out);
    WriteText(out, std::string("* ") + what + " address overlap with previous section by" +
                       DecimalText(previous_end - start) + " bytes!");
}

}  // namespace

void WriteSectionListing(Output& out, const SectionTable& table) {
    WriteText(out, "Section   V.Offset   V.Size   R.Offset   R.Size");
    EndLine(out);
    std::int64_t previous_virtual_end = 0;
    std::int64_t previous_real_end = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const SectionEntry& entry = table[i];
        WriteText(out, SectionRow(entry));
        if (i > 0) {
            WriteOverlap(out, "Virtual", VirtualAddress(entry), previous_virtual_end);
            WriteOverlap(out, "Real", PointerToRawData(entry), previous_real_end);
        }
        EndLine(out);
        previous_virtual_end = SignedEnd(VirtualAddress(entry), VirtualSize(entry));
        previous_real_end = SignedEnd(PointerToRawData(entry), SizeOfRawData(entry));
    }
}

}  // namespace vexa
