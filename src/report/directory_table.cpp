/*
 * Prints the data directories of a PE header as a table, one row for each directory whose size is
 * positive. An image without such a directory shows just the heading and a blank line. Names are
 * padded to one width, so the sizes line up.
 */
#include "image/little_endian.h"
#include "output/format.h"
#include "report/report.h"

namespace vexa {
namespace {

constexpr const char* kDirectoryNames[kDataDirectoryCount] = {
    "Export Table",
    "Import Table",
    "Resource Table",
    "Exception Table",
    "Certificate Table",
    "Base Reloc. Table",
    "Debug",
    "Copyright",
    "Global Ptr",
    "TLS Table",
    "Load Config Table",
    "Bound Import",
    "Import Address Table",
    "Delay Import Desc.",
    "Runtime Header",
    "Reserved!",
};

constexpr std::size_t kDirectoryNameWidth = 20;
constexpr std::size_t kRuntimeHeaderIndex = 14;

}  // namespace

// An index past the name table gives 20 spaces instead of reading out of bounds.
std::string DirectoryName(std::size_t index) {
    return PadField(index < kDataDirectoryCount ? kDirectoryNames[index] : "",
                    static_cast<int>(kDirectoryNameWidth));
}

void WriteDirectoryTable(Output& out, const PeHeader& pe) {
    WriteText(out, "Data directories            Size");
    EndLine(out);
    for (std::size_t i = 0; i < kDataDirectoryCount; ++i) {
        // Sizes are signed: 80000000h and above count as negative.
        const std::int32_t size = SignedOf(DataDirectorySize(pe, i));
        if (size <= 0) continue;
        WriteText(out, DecimalField(i, 2) + " " + DirectoryName(i) + " " +
                           DecimalField(static_cast<std::uint64_t>(size), 8));
        // The shared EndLine below still runs for this entry, so a blank line follows its row.
        if (i == kRuntimeHeaderIndex) {
            WriteText(out, " (.NET!?)");
            EndLine(out);
        }
        EndLine(out);
    }
    EndLine(out);
}

}  // namespace vexa
