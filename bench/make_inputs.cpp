// Writes the benchmark inputs into a folder: a typical 1 MB image with six
// sections and a 4,000-line signature file, an image of 65,535 sections, a
// sparse 5 GB image, a 1 GB signature file of realistic lines and one of
// short lines. With --sigmake it writes the signature maker's samples
// instead: folders of ten thousand small images and of their first
// thousand.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "e2e_images.h"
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

// The byte lists the lines begin with: one in six agrees with the typical
// code for three bytes, the others disagree at the first.
const char* const kHeads[] = {
    "60 BE ?? ?? ?? ?? 8D BE ?? ?? ?? ?? 57 83 CD FF EB 10",
    "E8 ?? ?? ?? ?? 5D 81 ED ?? ?? ?? ?? B9 ?? ?? ?? ?? 8D BD",
    "B8 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 FF 35 00 00 00 00",
    "55 8B EC 83 C4 F0 B8 ?? ?? ?? ?? E8",
    "EB ?? ?? ?? ?? ?? E8 ?? ?? ?? ?? 5D",
    "68 ?? ?? ?? ?? E8 ?? ?? ?? ?? FF 25",
};

// The one line that matches the typical code, last in every file.
const char kMatchingLine[] = "Example Compiler 6, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1\r\n";

// Lines shaped like those of real signature databases, most of which fail
// at their first bytes. A public database converted to this format has
// names of 15 to 44 bytes (10th to 90th percentile, 30 in the middle) and
// 18 to 68 tokens (28 in the middle): 115 bytes a line in the middle, 151 on
// average. These come to about 137 on average.
std::string SignatureLine(unsigned i) {
    static const char* const makers[] = {"", " -> Someone", " -> Someone Software",
                                         " [DLL] -> Someone Software House"};
    static const unsigned token_counts[] = {18, 22, 25, 28, 28, 30, 40, 57, 68};
    static const char* const filler[] = {"8B", "45", "??", "89", "00", "FF", "15", "??", "E8", "C3"};
    std::string line = "Packer " + std::to_string(i % 997) + "." + std::to_string(i % 13) + makers[i % 4] +
                       ", " + kHeads[i % 6];
    unsigned tokens = 0;
    for (const char* p = kHeads[i % 6]; *p != '\0'; ++p) tokens += *p == ' ' ? 1 : 0;
    for (unsigned k = tokens + 1; k < token_counts[(i / 7) % 9]; ++k)
        line += std::string(" ") + filler[(i + k) % 10];
    return line + "\r\n";
}

// Short lines of 12 to 19 tokens and 24-byte names, about 70 bytes: twice
// as many lines to the gigabyte as a real database, for a harder case.
std::string ShortSignatureLine(unsigned i) {
    return "Packer " + std::to_string(i % 997) + "." + std::to_string(i % 13) + " by Someone, " +
           kHeads[i % 6] + "\r\n";
}

// 1 GB of signature lines made by `line`, the matching one last.
bool WriteLargeSignatureFile(const std::filesystem::path& path, std::string (*line)(unsigned)) {
    std::string block;
    for (unsigned i = 0; block.size() < (4u << 20); ++i) block += line(i);
    FILE* sig = std::fopen(path.string().c_str(), "wb");
    if (sig == nullptr) return false;
    for (std::int64_t written = 0; written < (1LL << 30);
         written += static_cast<std::int64_t>(block.size())) {
        std::fwrite(block.data(), 1, block.size(), sig);
    }
    std::fputs(kMatchingLine, sig);
    return std::fclose(sig) == 0;
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string HexOf(std::uint32_t value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int k = 0; k < 4; ++k) {
        const unsigned byte = (value >> (8 * k)) & 0xFFu;
        text += std::string(" ") + kDigits[byte >> 4] + kDigits[byte & 15];
    }
    return text;
}

// Sample i: one of five start-up routines of two machines, with the call
// targets and addresses that each build moves; one in 25 holds bytes of its
// own, as a folder of real programs holds a few odd ones.
std::string BenchSample(std::uint32_t i) {
    std::uint32_t state = i * 2654435761u + 12345u;
    const auto next = [&state]() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    const std::uint32_t address = 0x401000 + (next() & 0xFFF0), rel = next() & 0xFFFF, rel2 = next() & 0xFFFF;
    if (i % 25 == 24) {
        std::string code = "55";
        for (int k = 0; k < 31; ++k) code += HexOf(next()).substr(0, 3);
        return vexa_test::EntryCodeImage(0x14C, code, false);
    }
    switch (i % 5) {
        case 0:
            return vexa_test::EntryCodeImage(0x14C,
                                             "55 8B EC 6A FF 68" + HexOf(address) + " E8" + HexOf(rel) +
                                                 " 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58",
                                             false);
        case 1:
            return vexa_test::EntryCodeImage(
                0x14C,
                "60 BE" + HexOf(address) +
                    " 8D BE 00 F0 FF FF 57 83 CD FF EB 10 90 90 90 90 90 90 8A 06 46 "
                    "88 07 47 01 DB",
                false);
        case 2:
            return vexa_test::EntryCodeImage(0x8664,
                                             "48 83 EC 28 E8" + HexOf(rel) + " 48 83 C4 28 E9" +
                                                 HexOf(0xFFFF0000u | rel2) +
                                                 " CC CC CC CC CC CC 48 89 5C 24 08 57 48 83",
                                             true);
        case 3:
            return vexa_test::EntryCodeImage(0x8664,
                                             "48 8B 05" + HexOf(rel) + " C7 00 00 00 00 00 E9" + HexOf(rel2) +
                                                 " 66 66 2E 0F 1F 84 00 00 00 00 00 0F 1F 00",
                                             true);
        default:
            return vexa_test::EntryCodeImage(0x14C,
                                             "E8" + HexOf(rel) + " E9" + HexOf(0xFFFF0000u | rel2) +
                                                 " 8B FF 55 8B EC 83 EC 10 A1" + HexOf(address) +
                                                 " 33 C5 89 45 FC",
                                             false);
    }
}

// `count` samples in four folders of one tree, and a few files that are no
// PE images.
void WriteSigmakeSamples(const std::filesystem::path& folder, std::uint32_t count) {
    static const char* const kFolders[] = {"x", "y", "y/older", "z"};
    for (const char* sub : kFolders) std::filesystem::create_directories(folder / sub);
    for (std::uint32_t i = 0; i < count; ++i) {
        WriteFile(folder / kFolders[i % 4] / ("sample" + std::to_string(i) + ".exe"), BenchSample(i));
    }
    WriteFile(folder / "README.txt",
              "samples for the benchmark of vexa-sigmake, made by bench/make_inputs.cpp\n");
    WriteFile(folder / "y" / "notes.txt",
              "not an image either, and long enough to be more than sixty-four bytes");
}

// A tree of `count` small files for vexa-scan, a thousand to a folder: each
// a sparse file of 1 KiB, so that a million of them take inodes and no
// data blocks.
int WriteTree(const std::filesystem::path& folder, long count) {
    constexpr long kPerFolder = 1000;
    for (long i = 0; i < count; ++i) {
        const std::filesystem::path sub = folder / ("d" + std::to_string(i / kPerFolder));
        if (i % kPerFolder == 0) std::filesystem::create_directories(sub);
        const std::string path = (sub / ("f" + std::to_string(i % kPerFolder) + ".exe")).string();
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ftruncate(fd, 1024) != 0) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        close(fd);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--sigmake") {
        const std::filesystem::path folder(argv[2]);
        WriteSigmakeSamples(folder / "samples-10000", 10000);
        WriteSigmakeSamples(folder / "samples-1000", 1000);
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--tree") return WriteTree(argv[2], std::atol(argv[3]));
    if (argc != 2) {
        std::cerr << "usage: make_inputs [--sigmake] <folder> | --tree <folder> <count>\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::filesystem::create_directories(folder / "typical");
    std::filesystem::create_directories(folder / "many");
    std::filesystem::create_directories(folder / "big");
    std::filesystem::create_directories(folder / "sig");
    std::filesystem::create_directories(folder / "sig-short");

    const std::string typical = vexa_test::BuildImage(TypicalLayout());
    std::string signatures = "#typical signature file\r\n";
    for (unsigned i = 0; i < 3999; ++i) signatures += SignatureLine(i);
    signatures += kMatchingLine;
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

    if (!WriteLargeSignatureFile(folder / "sig" / "VEXA.SIG", SignatureLine) ||
        !WriteLargeSignatureFile(folder / "sig-short" / "VEXA.SIG", ShortSignatureLine)) {
        std::cerr << "cannot write the 1 GB signature files\n";
        return 1;
    }
    WriteFile(folder / "sig" / "image.exe", typical);
    WriteFile(folder / "sig-short" / "image.exe", typical);
    return 0;
}
