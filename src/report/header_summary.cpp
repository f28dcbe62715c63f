/*
 * Turns the subsystem and machine codes of a PE header into names and prints them with the
 * alignments and the base of code. Both tables go through one linear search that reports a miss as
 * null, and each caller supplies its own fallback text.
 */
#include <cstddef>

#include "output/format.h"
#include "report/report.h"

namespace vexa {
namespace {

struct NamedValue {
    std::uint16_t value;
    const char* text;
};

constexpr NamedValue kSubsystems[] = {
    {1, "Native/Driver"}, {2, "Win32 GUI"}, {3, "Win32 Console"}, {5, "OS/2 Console"}, {7, "Posix Console"},
};

constexpr NamedValue kMachines[] = {
    {0x014C, "Intel 386"},   {0x0162, "MIPS R3000"},    {0x0160, "MIPS R3000"}, {0x0166, "MIPS R3000"},
    {0x0168, "MIPS R10000"}, {0x0169, "MIPS WinCE v2"}, {0x0184, "Alpha AXP"},  {0x01F0, "PowerPC"},
    {0x01A2, "SH3"},         {0x01A4, "SH3e"},          {0x01A6, "SH4"},        {0x01C0, "ARM"},
    {0x0B00, "IA-64"},       {0x0200, "IA-64"},         {0x8664, "x86-64?"},
};

// N is deduced from the array, so a table can grow without a count to keep in step. The first
// match wins.
template <std::size_t N>
const char* FindName(const NamedValue (&table)[N], std::uint16_t value) {
    for (const NamedValue& entry : table) {
        if (entry.value == value) return entry.text;
    }
    return nullptr;
}

}  // namespace

std::string SubsystemName(std::uint16_t subsystem) {
    const char* name = FindName(kSubsystems, subsystem);
    // The test must come first: a std::string may not be built from a null pointer.
    return name != nullptr ? name : "Unknown?";
}

std::string MachineName(std::uint16_t machine) {
    const char* name = FindName(kMachines, machine);
    if (name != nullptr) return name;
    // The code is shown without leading zeros: 01F2h gives "Unknown? (1F2)".
    return "Unknown? (" + HexText(machine, 0) + ")";
}

void WriteHeaderSummary(Output& out, const PeHeader& pe) {
    WriteText(out, "Binary type: " + SubsystemName(Subsystem(pe)) + " - ");
    WriteText(out, "Target machine: " + MachineName(Machine(pe)));
    EndLine(out);
    EndLine(out);
    WriteText(out, "Alignment: ");
    WriteText(out, "Section " + HexField(SectionAlignment(pe), 0) + " - ");
    WriteText(out, "File " + HexField(FileAlignment(pe), 0) + " - ");
    WriteText(out, "Base of code " + HexField(BaseOfCode(pe), 0));
    EndLine(out);
    EndLine(out);
}

}  // namespace vexa
