#include "expected_output.h"

namespace vexa_test {

std::string Banner() { return "\r\nVexa - Quorvel v1.40b\r\n\r\n"; }

std::string LastLine(const std::string& out) {
    const std::size_t end = out.rfind("\r\n");
    if (end == std::string::npos || end == 0) return out;
    const std::size_t start = out.rfind("\r\n", end - 1);
    return start == std::string::npos ? out.substr(0, end) : out.substr(start + 2, end - start - 2);
}

std::string EntryPointTail(const std::string& out) {
    const std::size_t at = out.rfind("Entry Point RVA");
    return at == std::string::npos ? out : out.substr(at);
}

std::string FailureOutput(const std::string& message) { return Banner() + message + "\r\n"; }

std::string ConsoleReport() {
    const std::string z2("\0\0", 2), z3("\0\0\0", 3), z4("\0\0\0\0", 4);
    return Banner() +
           "Binary type: Win32 Console - Target machine: Intel 386\r\n"
           "\r\n"
           "Alignment: Section 1000h - File 200h - Base of code 1000h\r\n"
           "\r\n"
           "Data directories            Size\r\n"
           " 1 Import Table               80\r\n"
           " 2 Resource Table           1128\r\n"
           " 5 Base Reloc. Table         196\r\n"
           "12 Import Address Table      152\r\n"
           "\r\n"
           "Section   V.Offset   V.Size   R.Offset   R.Size\r\n" +
           ".text" + z3 + "     1000h    1A3Ch       400h    1C00h\r\n" + ".rdata" + z2 +
           "     3000h     5F0h      2000h     600h\r\n" + ".data" + z3 +
           "     4000h     2F8h      2600h     400h\r\n" + ".bss" + z4 +
           "     5000h     180h         0h       0h\r\n" +
           "* Real address overlap with previous section by 10752 bytes!\r\n"
           "\r\n"
           "Entry Point RVA: 1240h\r\n"
           "Code dump      : 55 8B EC 6A FF 68 00 20 40 00 68 10 12 40 00 64 \r\n"
           "                 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58 \r\n"
           "Comp/Enc/Pack  : Example Compiler 6\r\n";
}

}  // namespace vexa_test
