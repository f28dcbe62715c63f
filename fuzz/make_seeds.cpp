// Writes the fuzzer's seed corpus, made with the test image builder. With
// --cases it writes each seed as a folder instead, holding image.exe and,
// where the seed has one, VEXA.SIG: the cases run on every platform. With
// --split it turns a folder of fuzz inputs into such case folders.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "e2e_images.h"
#include "fuzz_input.h"
#include "pe_builder.h"

using vexa_test::ImageLayout;

namespace {

const char kSignatureForms[] =
    "#comment\r\n"
    "   #comment after spaces\r\n"
    "\t#not a comment\r\n"
    "\r\n"
    "    \r\n"
    "Example Compiler 6, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1\r\n"
    "Empty,\r\n"
    ", 55 8B\r\n"
    "No comma 55 8B EC\r\n"
    "Two spaces, 55  8B\r\n"
    "Commas, 55,8B, EC\r\n"
    "Tab, 55\t8B\r\n"
    "Stars, * ** ?* ??* ?** ??** *? ???\r\n"
    "Digits, 7 123 FFFF E8Z ZZ\r\n"
    "Lone LF, 55\n8B\r"
    "CR only, 55 8B EC\r"
    "Forty, ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??\r\n"
    "Cut, 55 8B\x1A" "EC\r\n";

bool g_cases = false;

void Write(const std::filesystem::path& folder, const std::string& name, const std::string& bytes) {
    if (!g_cases) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
        return;
    }
    const vexa_fuzz::FuzzInput input =
        vexa_fuzz::SplitInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    std::filesystem::create_directories(folder / name);
    std::ofstream(folder / name / "image.exe", std::ios::binary) << input.image;
    if (input.has_signatures) std::ofstream(folder / name / "VEXA.SIG", std::ios::binary) << input.signatures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--split") {
        g_cases = true;
        const std::filesystem::path out(argv[3]);
        std::filesystem::create_directories(out);
        for (const auto& entry : std::filesystem::directory_iterator(argv[2])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            Write(out, "fuzz-" + entry.path().filename().string(), bytes);
        }
        return 0;
    }
    g_cases = argc == 3 && std::string(argv[1]) == "--cases";
    if (argc != 2 && !g_cases) {
        std::cerr << "usage: make_seeds [--cases] <folder>\n";
        return 2;
    }
    const std::filesystem::path folder(argv[argc - 1]);
    std::filesystem::create_directories(folder);
    const std::string console = vexa_test::ConsoleImage();
    Write(folder, "console", vexa_fuzz::JoinInput(console, vexa_test::ConsoleSignatures()));
    Write(folder, "console-forms", vexa_fuzz::JoinInput(console, kSignatureForms));
    Write(folder, "console-nosig", console);

    ImageLayout wide;
    wide.Machine = 0x8664;
    wide.SizeOfOptionalHeader = 240;
    wide.sections = {{".text", 0x200, 0x1000, 0x200, 0x400}};
    Write(folder, "pe32plus", vexa_fuzz::JoinInput(vexa_test::BuildImage64(wide, 0x1000), kSignatureForms));

    ImageLayout many;
    for (std::uint32_t i = 0; i < 300; ++i) {
        many.sections.push_back({".s" + std::to_string(i), 0x1800, 0x1000 * (i + 1), 0x200, 0x400 + 0x100 * i});
    }
    Write(folder, "many-sections", vexa_fuzz::JoinInput(vexa_test::BuildImage(many), "A, 00\r\n"));

    for (const std::uint16_t optional : {0, 0x60, 240, 0xFFFF}) {
        ImageLayout odd;
        odd.SizeOfOptionalHeader = optional;
        odd.sections = {{".text", 0x100, 0x1000, 0x200, 0x200}, {".data", 0x100, 0x1000, 0x200, 0x300}};
        Write(folder, "optional-" + std::to_string(optional), vexa_fuzz::JoinInput(vexa_test::BuildImage(odd), kSignatureForms));
    }

    ImageLayout cut;
    cut.NumberOfSections = 40;
    cut.file_length = 0x80 + 24 + 224 + 40 * 3 + 7;
    Write(folder, "cut-table", vexa_fuzz::JoinInput(vexa_test::BuildImage(cut), ""));

    ImageLayout high;
    high.AddressOfEntryPoint = 0xFFFFFFFF;
    high.sections = {{".text", 0xFFFFF000u, 0, 0xFFFFFFFFu, 0xFFFFFF00u}};
    high.file_length = 0x400;
    high.DirectorySizes = {0x7FFFFFFF, 0x80000000u, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 72, 9};
    Write(folder, "high-values", vexa_fuzz::JoinInput(vexa_test::BuildImage(high), kSignatureForms));

    Write(folder, "short", "MZ");
    Write(folder, "not-pe", "MZ" + std::string(62, '\0'));
    return 0;
}
