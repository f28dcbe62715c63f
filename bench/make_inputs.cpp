// Writes the benchmark inputs into a folder: a typical 1 MB image with six
// sections and a 4,000-line signature file, an image of 65,535 sections, a
// sparse 5 GB image and a 1 GB signature file of realistic lines.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "pe_builder.h"

using vexa_test::ImageLayout;

namespace {

ImageLayout TypicalLayout() {
    ImageLayout layout;
    layout.AddressOfEntryPoint = 0x1240;
    layout.DirectorySizes[1] = 80;
    layout.DirectorySizes[2] = 0x2000;
    layout.DirectorySizes[5] = 0x600;
    layout.DirectorySizes[12] = 0x150;
    const char* names[] = {".text", ".rdata", ".data", ".pdata", ".rsrc", ".reloc"};
    for (std::uint32_t i = 0; i < 6; ++i) {
        layout.sections.push_back({names[i], 0x28000, 0x1000 + 0x28000 * i, 0x28000, 0x400 + 0x28000 * i});
    }
    layout.file_length = 1 << 20;
    layout.patches = {{0x640, vexa_test::HexBytes("55 8B EC 6A FF 68 00 20 40 00 68 10 12 40 00 64 "
                                                "A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58")}};
    return layout;
}

// Lines shaped like real signature files: most fail at their first bytes.
std::string SignatureLine(unsigned i) {
    static const char* const bodies[] = {
        "60 BE ?? ?? ?? ?? 8D BE ?? ?? ?? ?? 57 83 CD FF EB 10",
        "E8 ?? ?? ?? ?? 5D 81 ED ?? ?? ?? ?? B9 ?? ?? ?? ?? 8D BD",
        "B8 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 FF 35 00 00 00 00",
        "55 8B EC 83 C4 F0 B8 ?? ?? ?? ?? E8",
        "EB ?? ?? ?? ?? ?? E8 ?? ?? ?? ?? 5D",
        "68 ?? ?? ?? ?? E8 ?? ?? ?? ?? FF 25",
    };
    return "Packer " + std::to_string(i % 997) + "." + std::to_string(i % 13) + " by Someone, " +
           bodies[i % 6] + "\r\n";
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_inputs <folder>\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder / "typical");
    std::filesystem::create_directories(folder / "many");
    std::filesystem::create_directories(folder / "big");
    std::filesystem::create_directories(folder / "sig");

    const std::string typical = vexa_test::BuildImage(TypicalLayout());
    std::string signatures = "#typical signature file\r\n";
    for (unsigned i = 0; i < 3999; ++i) signatures += SignatureLine(i);
    signatures += "Example Compiler 6, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1\r\n";
    WriteFile(folder / "typical" / "image.exe", typical);
    WriteFile(folder / "typical" / "VEXA.SIG", signatures);

    ImageLayout many;
    many.NumberOfSections = 65535;
    many.file_length = 0x80 + 24 + 224 + 40 * 65535 + 64;
    std::string many_image = vexa_test::BuildImage(many);
    for (std::int64_t i = 0; i < 65535; ++i) {
        const std::int64_t at = 0x80 + 24 + 224 + 40 * i;
        many_image.replace(static_cast<std::size_t>(at), 6, ".s" + std::to_string(100000 + i).substr(2));
        vexa_test::StoreU32(many_image, at + 8, 0x1800);
        vexa_test::StoreU32(many_image, at + 12, 0x1000 * static_cast<std::uint32_t>(i + 1));
        vexa_test::StoreU32(many_image, at + 16, 0x200);
        vexa_test::StoreU32(many_image, at + 20, 0x400 + 0x200 * static_cast<std::uint32_t>(i));
    }
    WriteFile(folder / "many" / "image.exe", many_image);
    WriteFile(folder / "many" / "VEXA.SIG", signatures);

    // The typical image's headers at the start of a sparse 5 GB file.
    const std::string big = (folder / "big" / "image.exe").string();
    const int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ftruncate(fd, 5LL << 30) != 0 ||
        pwrite(fd, typical.data(), typical.size(), 0) != static_cast<ssize_t>(typical.size())) {
        std::cerr << "cannot write " << big << "\n";
        return 1;
    }
    close(fd);
    WriteFile(folder / "big" / "VEXA.SIG", signatures);

    // 1 GB of signature lines, the matching one last.
    std::string block;
    for (unsigned i = 0; block.size() < (4u << 20); ++i) block += SignatureLine(i);
    FILE* sig = std::fopen((folder / "sig" / "VEXA.SIG").string().c_str(), "wb");
    if (sig == nullptr) return 1;
    for (std::int64_t written = 0; written < (1LL << 30); written += static_cast<std::int64_t>(block.size())) {
        std::fwrite(block.data(), 1, block.size(), sig);
    }
    std::fputs("Example Compiler 6, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1\r\n", sig);
    std::fclose(sig);
    WriteFile(folder / "sig" / "image.exe", typical);
    return 0;
}
