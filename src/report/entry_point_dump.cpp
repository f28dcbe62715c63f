#include "image/little_endian.h"
#include "output/format.h"
#include "report/report.h"

namespace vexa {
namespace {

constexpr std::size_t kBytesPerDumpLine = kCodeDumpSize / 2;

}  // namespace

CodeDump ReadCodeDump(InputFile& image, const PeHeader& pe, const SectionTable& table) {
    // The mapped position is taken as signed: 0 (no section matched) and
    // 80000000h or more are refused, and the read then starts wherever the
    // last read of the file left off.
    const std::uint32_t mapped = FilePositionOfRva(table, AddressOfEntryPoint(pe) + 1u);
    SetImagePosition(image, SignedOf(mapped));

    CodeDump code;
    code.fill(' ');
    ReadImageBytes(image, code.data(), code.size());
    return code;
}

CodeDump WriteEntryPointDump(Output& out, InputFile& image, const PeHeader& pe, const SectionTable& table) {
    EndLine(out);
    WriteText(out, "Entry Point RVA: " + HexField(AddressOfEntryPoint(pe), 0));
    EndLine(out);

    const CodeDump code = ReadCodeDump(image, pe, table);

    WriteText(out, "Code dump      : ");
    for (std::size_t k = 0; k < kCodeDumpSize; ++k) {
        if (k == kBytesPerDumpLine) {
            EndLine(out);
            WriteText(out, "                 ");
        }
        WriteText(out, HexText(code[k], 2) + " ");
    }
    EndLine(out);
    CloseImage(image);
    return code;
}

}  // namespace vexa
