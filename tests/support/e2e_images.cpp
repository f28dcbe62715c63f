#include "e2e_images.h"

#include "run_tool.h"

namespace vexa_test {

ImageLayout ConsoleImageLayout() {
    ImageLayout layout;
    layout.e_lfanew = 0xE0;
    layout.AddressOfEntryPoint = 0x1240;
    layout.DirectorySizes[1] = 80;
    layout.DirectorySizes[2] = 1128;
    layout.DirectorySizes[5] = 196;
    layout.DirectorySizes[12] = 152;
    layout.sections = {
        {".text", 0x1A3C, 0x1000, 0x1C00, 0x400},
        {".rdata", 0x5F0, 0x3000, 0x600, 0x2000},
        {".data", 0x2F8, 0x4000, 0x400, 0x2600},
        {".bss", 0x180, 0x5000, 0, 0},
    };
    layout.file_length = 11264;
    layout.patches = {{0x640, HexBytes("55 8B EC 6A FF 68 00 20 40 00 68 10 12 40 00 64 "
                                     "A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58")}};
    return layout;
}

std::string ConsoleImage() { return BuildImage(ConsoleImageLayout()); }

std::string ConsoleSignatures() {
    return "#made-up signatures for the example\r\n"
           "Example Compiler 6, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1\r\n"
           "Example Packer 1.x, 60 E8 00 00 00 00\r\n"
           "Example Compiler 5, 55 8B EC 6A FF\r\n";
}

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
           ".text" + z3 + "     1000h    1A3Ch       400h    1C00h\r\n" +
           ".rdata" + z2 + "     3000h     5F0h      2000h     600h\r\n" +
           ".data" + z3 + "     4000h     2F8h      2600h     400h\r\n" +
           ".bss" + z4 + "     5000h     180h         0h       0h\r\n" +
           "* Real address overlap with previous section by 10752 bytes!\r\n"
           "\r\n"
           "Entry Point RVA: 1240h\r\n"
           "Code dump      : 55 8B EC 6A FF 68 00 20 40 00 68 10 12 40 00 64 \r\n"
           "                 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58 \r\n"
           "Comp/Enc/Pack  : Example Compiler 6\r\n";
}

}  // namespace vexa_test
