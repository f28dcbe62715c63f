#include "companion/machines.h"

#include "output/format.h"
#include "signature/signature.h"

namespace vexa {
namespace {

struct MachineEntry {
    std::uint16_t machine;
    const char* option;  // what an option takes
    const char* name;    // what a line's name says
};

constexpr MachineEntry kMachines[] = {
    {0x014C, "x86", "x86"},
    {0x8664, "x64", "x86-64"},
    {0xAA64, "arm64", "ARM64"},
    {0x01C0, "arm", "ARM"},
    {0x01C2, "thumb", "ARM Thumb"},
    {0x01C4, "armnt", "ARM Thumb-2"},
    {0x0200, "ia64", "IA-64"},
    {0x0EBC, "ebc", "EFI byte code"},
    {0x5032, "riscv32", "RISC-V 32-bit"},
    {0x5064, "riscv64", "RISC-V 64-bit"},
    {0x5128, "riscv128", "RISC-V 128-bit"},
    {0x6232, "loongarch32", "LoongArch 32-bit"},
    {0x6264, "loongarch64", "LoongArch 64-bit"},
};

char LowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (LowerAscii(a[k]) != LowerAscii(b[k])) return false;
    }
    return true;
}

// A hex number of one to four digits.
bool HexMachine(std::string_view digits, std::uint16_t& machine) {
    if (digits.empty() || digits.size() > 4) return false;
    unsigned value = 0;
    for (const char ch : digits) {
        const std::uint8_t digit = kHexDigits.value[static_cast<unsigned char>(ch)];
        if (digit == kNotAHexDigit) return false;
        value = value * 16 + digit;
    }
    machine = static_cast<std::uint16_t>(value);
    return true;
}

}  // namespace

std::string LineMachineName(std::uint16_t machine) {
    for (const MachineEntry& entry : kMachines) {
        if (entry.machine == machine) return entry.name;
    }
    return "machine " + HexText(machine, 0) + "h";
}

bool MachineOfOption(std::string_view text, std::uint16_t& machine) {
    for (const MachineEntry& entry : kMachines) {
        if (SameIgnoringCase(text, entry.option)) {
            machine = entry.machine;
            return true;
        }
    }
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        return HexMachine(text.substr(0, text.size() - 1), machine);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return HexMachine(text.substr(2), machine);
    return false;
}

std::string MachineOptionNames() {
    std::string names;
    for (const MachineEntry& entry : kMachines) {
        if (!names.empty()) names += ", ";
        names += entry.option;
    }
    return names;
}

}  // namespace vexa
