#include "e2e_images.h"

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

std::string EntryCodeImage(std::uint16_t machine, const std::string& hex, bool pe32_plus) {
    ImageLayout layout;
    layout.Machine = machine;
    const std::string bytes = HexBytes(hex);
    layout.sections = {{".text", static_cast<std::uint32_t>(bytes.size()), 0x1000, 0x200, 0x200}};
    layout.patches = {{0x200, bytes}};
    constexpr std::int64_t kSizeOfImage = 0x80 + 80;
    if (!pe32_plus) {
        std::string image = BuildImage(layout);
        StoreU32(image, 0x80 + 52, 0x400000);  // ImageBase
        StoreU32(image, kSizeOfImage, 0x2000);
        return image;
    }
    layout.SizeOfOptionalHeader = 240;
    std::string image = BuildImage64(layout, 0x1000);  // ImageBase 140000000h
    StoreU32(image, kSizeOfImage, 0x2000);
    return image;
}

std::string X86Sample(const std::string& hex) { return EntryCodeImage(0x14C, hex, false); }

}  // namespace vexa_test
