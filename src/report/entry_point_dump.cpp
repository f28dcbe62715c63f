/*
 * Prints the entry point's RVA, then the dumped code bytes in two rows of hex.
 */
#include "output/format.h"
#include "report/report.h"

namespace vexa {
namespace {

constexpr std::size_t kBytesPerDumpLine = kCodeDumpSize / 2;

}  // namespace

void WriteEntryPointDump(Output& out, const PeHeader& pe, const CodeDump& code) {
    EndLine(out);
    WriteText(out, "Entry Point RVA: " + HexField(AddressOfEntryPoint(pe), 0));
    EndLine(out);

    WriteText(out, "Code dump      : ");
    for (std::size_t k = 0; k < kCodeDumpSize; ++k) {
        // The break comes before the second half's first byte, and the spaces match the label's
        // width, so both rows align.
        if (k == kBytesPerDumpLine) {
            EndLine(out);
            WriteText(out, "                 ");
        }
        WriteText(out, HexText(code[k], 2) + " ");
    }
    EndLine(out);
}

}  // namespace vexa
