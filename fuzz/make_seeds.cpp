// Writes the fuzzer's seed corpus, made with the test image builder. With
// --cases it writes each seed as a folder instead, holding image.exe and,
// where the seed has one, VEXA.SIG: the cases run on every platform. With
// --split it turns a folder of fuzz inputs into such case folders. With
// --sigmake it writes the signature maker's seeds: several samples each. With
// --sigconv it writes the userdb converter's seeds. With --scan it writes the
// seeds of the scanner's writers and options.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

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
    "Forty, ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
    "?? ?? ?? ?? ?? ?? ?? ??\r\n"
    "Cut, 55 8B\x1A"
    "EC\r\n";

// The project's own signature file, the one that users have.
std::string ProjectSignatures() {
    std::ifstream file(VEXA_PROJECT_SIGNATURES, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::cerr << "make_seeds: cannot read " << VEXA_PROJECT_SIGNATURES << "\n";
        std::exit(2);
    }
    return bytes;
}

// A name longer than the 64 KiB the parser holds, and longer than one
// block of the signature file's reader.
std::string LongName() { return std::string(70000, 'L') + " long name"; }

// The directive in its malformed forms: no reason, only spaces after it,
// one unknown, and one with nothing after it to allow.
const char kDirectiveForms[] =
    "#check: allow few-fixed:\r\n"
    "Short A, 55 8B\r\n"
    "#check: allow few-fixed:   \t \r\n"
    "Short B, 55 8B EC\r\n"
    "#check: deny few-fixed: because\r\n"
    "Short C, 6A FF\r\n"
    "#check:allow few-fixed:reason without spaces\r\n"
    "Short D, 60 E8\r\n"
    "#check: allow few-fixed: a reason, and no line after it\r\n";

// The signature lines every target's seeds hold: a name over 64 KiB on a
// line that matches the console image, and the directives.
std::string HandMadeSignatures() {
    return "#check: allow few-fixed: a reason\r\n" + LongName() + ", 55 8B EC 6A FF\r\n" + kDirectiveForms;
}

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

std::string Samples(const std::vector<std::string>& images) {
    std::string joined;
    for (std::size_t i = 0; i < images.size(); ++i)
        joined += (i > 0 ? std::string(vexa_fuzz::kSampleSeparator) : "") + images[i];
    return joined;
}

template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// Texts as the data holds them, each ended by 00h.
std::string Texts(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const std::string& text : texts) bytes += text + std::string(1, '\0');
    return bytes;
}

// Images of the evidence that the toolchain's identification reads, each
// small: the data section at RVA 1000h, file offset 400h, 800h bytes, and
// the NT headers at 100h after room for a Rich header. Each kind comes
// whole, in the forms that name nothing, and damaged.
std::vector<std::pair<std::string, std::string>> ToolchainImages() {
    const auto data_image = [] {
        ImageLayout layout;
        layout.e_lfanew = 0x100;
        layout.sections = {{".rdata", 0x800, 0x1000, 0x800, 0x400}};
        return layout;
    };
    const auto put = [](ImageLayout& layout, std::int64_t at, const std::string& bytes) {
        layout.patches.emplace_back(0x400 + at, bytes);
    };
    // An import directory at the start of the data naming `dlls`, their
    // names from 600h on.
    const auto imports = [&](ImageLayout layout, const std::vector<std::string>& dlls) {
        layout.DirectoryRvas[1] = 0x1000;
        layout.DirectorySizes[1] = 20 * static_cast<std::uint32_t>(dlls.size() + 1);
        std::string descriptors;
        std::uint32_t name_at = 0x600;
        for (const std::string& dll : dlls) {
            std::string entry(20, '\0');
            vexa_test::StoreU32(entry, 12, 0x1000 + name_at);
            descriptors += entry;
            put(layout, name_at, dll + std::string(1, '\0'));
            name_at += static_cast<std::uint32_t>(dll.size() + 1);
        }
        put(layout, 0, descriptors);
        return layout;
    };
    const auto with_rich = [](ImageLayout layout, std::uint8_t major, std::uint8_t minor,
                              const std::vector<vexa_test::RichEntry>& entries, std::uint32_t key_error) {
        layout.MajorLinkerVersion = major;
        layout.MinorLinkerVersion = minor;
        std::string image = vexa_test::BuildImage(layout);
        vexa_test::PutRichHeader(image, entries, key_error);
        return image;
    };
    std::vector<std::pair<std::string, std::string>> images;
    const auto add = [&](const char* name, const ImageLayout& layout) {
        images.emplace_back(name, vexa_test::BuildImage(layout));
    };
    const std::string crt = "GCC: (GNU) 12 20220819", gcc = "GCC: (GNU) 12-win32";

    ImageLayout mingw = data_image();
    mingw.MajorLinkerVersion = 2;
    mingw = imports(mingw, {"msvcrt.dll", "libgcc_s_seh-1.dll"});
    put(mingw, 0x100,
        std::string("Mingw-w64 runtime failure:\0/rustc/90b35a6239c3d8bdabc530a6a0816f7ff89a0aaf/", 75));
    put(mingw, 0x200, Texts({crt, gcc, gcc}));
    add("toolchain-mingw", mingw);
    ImageLayout gnat = data_image();
    gnat.MajorLinkerVersion = 2;
    put(gnat, 0x100, Texts({"Mingw-w64 runtime failure:", "GNAT Version: 12-win32"}));
    put(gnat, 0x200, Texts({crt, gcc, gcc}));
    add("toolchain-gnat", gnat);
    // The run-time's texts first under LLVM's linker: Clang's program.
    ImageLayout clang = data_image();
    clang.MajorLinkerVersion = 14;
    put(clang, 0x100, Texts({"Mingw-w64 runtime failure:"}));
    put(clang, 0x200, Texts({crt, crt, gcc}));
    add("toolchain-clang-mingw", clang);
    ImageLayout mingw_org = data_image();
    put(mingw_org, 0x200, Texts({"GCC: (MinGW.org GCC-6.3.0-1) 6.3.0"}));
    add("toolchain-mingw-org", mingw_org);
    ImageLayout mingw_org_runtime = data_image();
    put(mingw_org_runtime, 0x100, Texts({"Mingw runtime failure:"}));
    put(mingw_org_runtime, 0x200, Texts({"GCC: (GNU) 4.8.1", "GCC: (GNU) 4.8.1 b", "GCC: (GNU) 4.8.1 b"}));
    add("toolchain-mingw-org-runtime", mingw_org_runtime);
    ImageLayout fpc = data_image();
    put(fpc, 0x10, Texts({"FPC 3.2.2 [2021/05/16] for x86_64 - Win64", "FPC 3 no version"}));
    add("toolchain-fpc", fpc);
    // Rust's path as written on Windows, over Visual C++'s run-time.
    ImageLayout rust = imports(data_image(), {"KERNEL32.dll", "VCRUNTIME140.dll"});
    put(rust, 0x300, "/rustc/90b35a6239c3d8bdabc530a6a0816f7ff89a0aaf\\library\\core\\src\\fmt\\mod.rs");
    add("toolchain-rust-msvc", rust);

    // Rich headers: a linker build of the table, one not in it, the
    // imports' count last, counts in the billions, a checksum off by one.
    const std::vector<vexa_test::RichEntry> vs2022 = {
        {0x01050000u | 33130, 12}, {0x00010000u, 90}, {0x01020000u | 33135, 1}};
    const ImageLayout msvc = imports(data_image(), {"KERNEL32.dll", "VCRUNTIME140D.dll", "MSVCP140D.dll"});
    images.emplace_back("toolchain-msvc", with_rich(msvc, 14, 38, vs2022, 0));
    images.emplace_back("toolchain-msvc-build-unknown", with_rich(imports(data_image(), {"MSVCR100.dll"}), 14,
                                                                  38, {{0x01020000u | 39999, 1}}, 0));
    images.emplace_back("toolchain-msvc-imports-last", with_rich(data_image(), 14, 0, {{0x00010000u, 5}}, 0));
    images.emplace_back(
        "toolchain-msvc-billions",
        with_rich(data_image(), 14, 38,
                  {{0x01040000u | 33130, 3000000000u}, {0x01020000u | 33135, 4294967295u}}, 0));
    images.emplace_back("toolchain-msvc-checksum-off", with_rich(msvc, 14, 38, vs2022, 1));

    // Imports: each DLL once, more than are shown, two families that
    // disagree, a name without an end, descriptors without an empty one.
    add("toolchain-cygwin",
        imports(data_image(), {"cygwin1.dll", "CYGWIN1.dll", "cygwin1.dll", "KERNEL32.dll"}));
    add("toolchain-cygwin-msys2", imports(data_image(), {"cygwin1.dll", "msys-2.0.dll"}));
    std::vector<std::string> many;
    for (int i = 0; i < 10; ++i) many.push_back("libgcc_s_" + std::to_string(i) + ".dll");
    add("toolchain-many-runtimes", imports(data_image(), many));
    ImageLayout unended = data_image();
    unended.DirectoryRvas[1] = 0x1000;
    std::string descriptor(20, '\0');
    vexa_test::StoreU32(descriptor, 12, 0x1000 + 0x800 - 6);
    put(unended, 0, descriptor);
    put(unended, 0x800 - 6, "cygwin");
    add("toolchain-import-unended", unended);
    ImageLayout endless = data_image();
    endless.DirectoryRvas[1] = 0x1000;
    put(endless, 0, std::string(0x800, '\x01'));
    add("toolchain-import-endless", endless);

    // Go: the inline form, the form of pointers (8 bytes to a length past
    // what Go writes, then 4 bytes to the text), the blob cut at the end of
    // the file, the build ID, the function tables.
    ImageLayout go = data_image();
    put(go, 0x40, std::string("\xFF Go buildinf:\x04\x02", 16) + std::string(16, '\0') + "\x08go1.21.5");
    add("toolchain-go", go);
    ImageLayout go_pointers = data_image();
    std::string wide_blob = std::string("\xFF Go buildinf:\x08\x00", 16) + std::string(16, '\0');
    vexa_test::StoreU32(wide_blob, 16, 0x1400);
    put(go_pointers, 0x100, wide_blob);
    std::string wide_header(16, '\0');
    vexa_test::StoreU32(wide_header, 0, 0x1410);
    vexa_test::StoreU32(wide_header, 8, 100);
    put(go_pointers, 0x400, wide_header);
    std::string blob = std::string("\xFF Go buildinf:\x04\x00", 16) + std::string(16, '\0');
    vexa_test::StoreU32(blob, 16, 0x1300);
    put(go_pointers, 0x200, blob);
    std::string header(8, '\0');
    vexa_test::StoreU32(header, 0, 0x1310);
    vexa_test::StoreU32(header, 4, 9);
    put(go_pointers, 0x300, header);
    put(go_pointers, 0x310, "go1.16.15");
    add("toolchain-go-pointers", go_pointers);
    // Pointers that lead out of the sections: to the string's header, and
    // from a header to its text.
    ImageLayout go_astray = data_image();
    std::string astray = std::string("\xFF Go buildinf:\x04\x00", 16) + std::string(16, '\0');
    vexa_test::StoreU32(astray, 16, 0x9000);
    put(go_astray, 0x100, astray);
    vexa_test::StoreU32(astray, 16, 0x1300);
    put(go_astray, 0x200, astray);
    std::string astray_header(8, '\0');
    vexa_test::StoreU32(astray_header, 0, 0x9000);
    vexa_test::StoreU32(astray_header, 4, 9);
    put(go_astray, 0x300, astray_header);
    add("toolchain-go-astray", go_astray);
    ImageLayout go_cut = data_image();
    put(go_cut, 0x800 - 14, std::string("\xFF Go buildinf:", 14));
    images.emplace_back("toolchain-go-cut", vexa_test::BuildImage(go_cut).substr(0, 0xC00));
    ImageLayout go_build_id = data_image();
    put(go_build_id, 0, std::string("\xFF Go build ID: \"abc/def\"\n \xFF", 26));
    add("toolchain-go-build-id", go_build_id);
    // The tables of Go 1.20 on (whose names' offset leads to a name), of
    // Go 1.16 (a name that is none), of Go 1.2 (the header alone).
    const auto go_table = [&](const char* magic, std::uint32_t names, const std::string& name) {
        ImageLayout layout = data_image();
        std::string table = std::string(magic, 4) + std::string("\x00\x00\x01\x08", 4);
        table.resize(8 + 8 * 8, '\0');
        vexa_test::StoreU32(table, 8, 5);
        vexa_test::StoreU32(table, 16, 1);
        vexa_test::StoreU32(table, 8 + 3 * 8, names);
        vexa_test::StoreU32(table, 8 + 2 * 8, names);
        put(layout, 0x400, table);
        put(layout, 0x400 + names, name);
        return layout;
    };
    add("toolchain-go-table", go_table("\xF1\xFF\xFF\xFF", 0x80, Texts({"runtime.text", "runtime.main"})));
    add("toolchain-go-table-no-name", go_table("\xFA\xFF\xFF\xFF", 0x80, Texts({"ab"})));
    add("toolchain-go-table-old", go_table("\xFB\xFF\xFF\xFF", 0x80, ""));

    ImageLayout dotnet = data_image();
    dotnet.DirectoryRvas[14] = 0x1000;
    dotnet.DirectorySizes[14] = 72;
    std::string clr(16, '\0');
    vexa_test::StoreU32(clr, 8, 0x1100);
    put(dotnet, 0, clr);
    put(dotnet, 0x100, std::string("BSJB\1\0\1\0\0\0\0\0\x0c\0\0\0v4.0.30319\0\0", 28));
    put(dotnet, 0x200, Texts({"Mingw-w64 runtime failure:"}));
    add("toolchain-dotnet", dotnet);

    // Delphi's resource with Borland's sections, old and new, and
    // C++Builder's run-time text with them.
    const std::string package_info("P\0A\0C\0K\0A\0G\0E\0I\0N\0F\0O\0", 22);
    ImageLayout delphi = data_image();
    delphi.sections.push_back({".itext", 0x100, 0x2000, 0, 0});
    put(delphi, 0x300, package_info);
    add("toolchain-delphi", delphi);
    ImageLayout old_delphi = data_image();
    old_delphi.sections.push_back({"CODE", 0x100, 0x2000, 0, 0});
    old_delphi.sections.push_back({"DATA", 0x100, 0x3000, 0, 0});
    put(old_delphi, 0x300, package_info);
    add("toolchain-delphi-old", old_delphi);
    ImageLayout builder = delphi;
    put(builder, 0x500, "__CPPdebugHook");
    add("toolchain-cpp-builder", builder);

    // Marks of the image: Wine's, an EFI image from ELF, GRUB's, a packer's
    // section, and a section of nothing but marks, none of them whole.
    ImageLayout wine = data_image();
    wine.patches.emplace_back(0x40, "Wine builtin DLL");
    put(wine, 0x100, Texts({"Mingw-w64 runtime failure:"}));
    add("toolchain-wine", wine);
    ImageLayout efi = data_image();
    efi.Subsystem = 10;
    efi.sections.push_back({".dynamic", 0x100, 0x2000, 0, 0});
    efi.sections.push_back({".rela", 0x100, 0x3000, 0, 0});
    add("toolchain-gnu-efi", efi);
    ImageLayout grub = data_image();
    grub.Subsystem = 10;
    grub.sections.push_back({"mods", 0x100, 0x2000, 0, 0});
    add("toolchain-grub", grub);
    ImageLayout aspack = data_image();
    aspack.sections.push_back({".aspack", 0x100, 0x2000, 0, 0});
    aspack.sections.push_back({"MPRESS1", 0x100, 0x3000, 0, 0});
    add("toolchain-aspack", aspack);
    ImageLayout marks = data_image();
    std::string filler;
    while (filler.size() < 0x800) filler += std::string("FPC /rustc/GCC: (x) \xFF Go buildinf:", 34);
    put(marks, 0, filler.substr(0, 0x800));
    add("toolchain-marks", marks);

    // A Rich header whose key is not its checksum, and UPX's marks; UPX
    // around Visual C++.
    ImageLayout upx = data_image();
    upx.sections = {{"UPX0", 0x800, 0x1000, 0, 0}, {"UPX1", 0x800, 0x2000, 0x800, 0x400}};
    upx.patches.emplace_back(0x80, std::string("\x44\x61\x6E\x53", 4) + std::string(12, '\0') +
                                       std::string("\x05\x81\x02\x01\x01\0\0\0Rich\0\0\0\0", 16));
    upx.patches.emplace_back(0x3E0, std::string("3.96\0UPX!", 9));
    add("toolchain-upx", upx);
    ImageLayout upx_msvc = upx;
    upx_msvc.patches.erase(upx_msvc.patches.begin());
    images.emplace_back("toolchain-upx-msvc", with_rich(upx_msvc, 14, 38, {{0x01020000u | 33135, 1}}, 0));

    // Installers: the header in the overlay (NSIS's a block on, its
    // version in the manifest), 7-Zip's archive, Inno Setup's data and its
    // loader's table, PyInstaller's cookie, and a 7-Zip mark cut at the
    // file's last byte.
    const std::string plain = vexa_test::BuildImage(data_image()).substr(0, 0xC00);
    const std::string nsis_header("\0\0\0\0\xEF\xBE\xAD\xDENullsoftInst", 20);
    images.emplace_back("toolchain-nsis", plain + nsis_header);
    ImageLayout nsis_manifest = data_image();
    put(nsis_manifest, 0x200, "<description>Nullsoft Install System v3.08</description>");
    images.emplace_back("toolchain-nsis-version", vexa_test::BuildImage(nsis_manifest).substr(0, 0xC00) +
                                                      std::string(512, '\0') + nsis_header);
    images.emplace_back("toolchain-7z", plain + std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8));
    images.emplace_back("toolchain-7z-cut", plain + std::string("7z\xBC\xAF", 4));
    images.emplace_back("toolchain-inno", plain + "Inno Setup Setup Data (6.2.2)");
    ImageLayout inno_table = data_image();
    std::string loader("rDlPtS\xCD\xE6\xD7\x7B\x0B\x2A", 12);
    loader.resize(12 + 24, '\0');
    vexa_test::StoreU32(loader, 12, 1);
    vexa_test::StoreU32(loader, 16, 0x9000);
    put(inno_table, 0x300, loader);
    put(inno_table, 0x400, std::string("rDlPtS\xCD\xE6\xD7\x7B\x0B\x2A\0", 13));
    add("toolchain-inno-table", inno_table);
    images.emplace_back(
        "toolchain-pyinstaller",
        plain + std::string(300, 'a') + std::string("MEI\x0C\x0B\x0A\x0B\x0E", 8) + std::string(80, 'b'));
    return images;
}

void WriteSigmakeSeeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const char* x86[] = {
        "55 8B EC 6A FF 68 00 10 40 00 E8 10 00 00 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58",
        "55 8B EC 6A FF 68 80 11 40 00 E8 F0 01 00 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 68",
        "60 BE 00 10 40 00 8D BE 00 F0 FF FF 57 83 CD FF EB 10 90 90 90 90 90 90 8A 06 46 88 07 47 01 DB",
        "FF 25 00 20 40 00 C3"};
    const char* x64[] = {
        "48 83 EC 28 48 8B 05 F5 2F 00 00 C7 00 00 00 00 00 E8 4A 01 00 00 E8 35 FC FF FF 90 90 48 83 C4",
        "48 83 EC 28 48 8B 05 15 4F 00 00 C7 00 01 00 00 00 E8 6A 02 00 00 E8 55 FB FF FF 90 90 48 83 C4",
        "48 B8 00 10 00 40 01 00 00 00 FF E0 48 8D 0D 00 01 00 00 E9 00 00 00 00"};
    const char* arm64[] = {
        "FD 7B BF A9 FD 03 00 91 00 00 00 90 00 40 00 91 05 00 00 94 40 00 00 54 FD 7B C1 A8 C0 03 5F D6",
        "FD 7B BF A9 FD 03 00 91 20 00 00 90 00 80 01 91 15 00 00 94 60 00 00 54 FD 7B C1 A8 C0 03 5F D6"};
    std::ofstream(folder / "x86-builds", std::ios::binary) << Samples(
        {vexa_test::EntryCodeImage(0x14C, x86[0], false), vexa_test::EntryCodeImage(0x14C, x86[1], false),
         vexa_test::EntryCodeImage(0x14C, x86[2], false), vexa_test::EntryCodeImage(0x14C, x86[3], false)});
    std::ofstream(folder / "x64-builds", std::ios::binary) << Samples(
        {vexa_test::EntryCodeImage(0x8664, x64[0], true), vexa_test::EntryCodeImage(0x8664, x64[1], true),
         vexa_test::EntryCodeImage(0x8664, x64[2], true)});
    std::ofstream(folder / "arm64-builds", std::ios::binary)
        << Samples({vexa_test::EntryCodeImage(0xAA64, arm64[0], true),
                    vexa_test::EntryCodeImage(0xAA64, arm64[1], true)});
    std::ofstream(folder / "mixed-machines", std::ios::binary) << Samples(
        {vexa_test::EntryCodeImage(0x14C, x86[0], false), vexa_test::EntryCodeImage(0x8664, x64[0], true),
         vexa_test::EntryCodeImage(0x1C4, "2D E9 F0 4F 05 46 0E 46 90 46", false), "MZ"});
    std::ofstream(folder / "one-console", std::ios::binary) << vexa_test::ConsoleImage();
    // A folder's worth of builds of three machines, and an existing
    // signature file whose lines the new ones must not lose to.
    std::vector<std::string> many;
    for (int round = 0; round < 4; ++round) {
        for (const char* code : x86) many.push_back(vexa_test::EntryCodeImage(0x14C, code, false));
        many.push_back(vexa_test::EntryCodeImage(0x8664, x64[round % 3], true));
        many.push_back(vexa_test::EntryCodeImage(0xAA64, arm64[round % 2], true));
        many.push_back(vexa_test::EntryCodeImage(0x1C0, x86[round % 4], false));
    }
    std::ofstream(folder / "folders-of-machines", std::ios::binary) << Samples(many);
    std::ofstream(folder / "with-signatures", std::ios::binary) << vexa_fuzz::JoinInput(
        Samples({vexa_test::EntryCodeImage(0x14C, x86[0], false),
                 vexa_test::EntryCodeImage(0x14C, x86[1], false),
                 vexa_test::EntryCodeImage(0x1C0, x86[0], false),
                 vexa_test::EntryCodeImage(0x1C0, x86[1], false)}),
        std::string(
            "Wide, 55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 00 "
            "00 83 EC ?? ??\r\n") +
            kSignatureForms);
    std::ofstream(folder / "project-signatures", std::ios::binary)
        << vexa_fuzz::JoinInput(Samples({vexa_test::EntryCodeImage(0x14C, x86[0], false),
                                         vexa_test::EntryCodeImage(0x14C, x86[2], false),
                                         vexa_test::EntryCodeImage(0x8664, x64[0], true)}),
                                ProjectSignatures());
    std::ofstream(folder / "long-name-directives", std::ios::binary)
        << vexa_fuzz::JoinInput(Samples({vexa_test::EntryCodeImage(0x14C, x86[0], false),
                                         vexa_test::EntryCodeImage(0x14C, x86[1], false)}),
                                HandMadeSignatures());
    // Command lines of the maker, cut at NUL bytes.
    const std::pair<const char*, std::string> lines[] = {
        {"args-run", Bytes("--ARGS\n--min-fixed=12\0--machine\0x64\0Name\0a.exe\0--against\0dir")},
        {"args-bad", Bytes("--ARGS\n--machine\0z80\0--members=\0--\0--strict")},
    };
    for (const auto& line : lines) std::ofstream(folder / line.first, std::ios::binary) << line.second;
    // The maker's whole run from its command line, in a tree of files: the
    // first line's digits choose standard output (file, /dev/null, a full
    // device, a pipe nobody reads, closed) and standard input (odd: the
    // tree's file "stdin"), then TAB and the arguments cut at TABs.
    const auto file = [](const std::string& name, const std::string& bytes) {
        return "f " + name + "\t" + std::to_string(bytes.size()) + "\n" + bytes;
    };
    const std::string thumb = "2D E9 F0 4F 05 46 0E 46 90 46 4F F0 00 08 DF F8 20 90 00 F0 10 F8";
    const std::string x86_set = file("set/a.exe", vexa_test::EntryCodeImage(0x14C, x86[0], false)) +
                                file("set/b.exe", vexa_test::EntryCodeImage(0x14C, x86[1], false)) +
                                file("set/deeper/c.exe", vexa_test::EntryCodeImage(0x14C, x86[2], false));
    const std::string x64_set = file("set/w.exe", vexa_test::EntryCodeImage(0x8664, x64[0], true)) +
                                file("set/v.exe", vexa_test::EntryCodeImage(0x8664, x64[1], true));
    const std::string thumb_set = file("t1.exe", vexa_test::EntryCodeImage(0x1C4, thumb, false)) +
                                  file("t2.exe", vexa_test::EntryCodeImage(0x1C4, thumb, false));
    const std::string wide =
        "Wide, 55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC "
        "?? ??\r\n";
    const std::string older = "Older, 55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00";
    // Samples that show what built them: the entry's code in .text, the
    // run-time's texts in .rdata, or a Rich header before the NT headers.
    const auto built = [](const char* code, const std::string& data, bool rich) {
        ImageLayout layout;
        layout.e_lfanew = 0x100;
        layout.sections = {{".text", 0x200, 0x1000, 0x200, 0x400}, {".rdata", 0x200, 0x2000, 0x200, 0x600}};
        layout.patches = {{0x400, vexa_test::HexBytes(code)}, {0x600, data}};
        layout.MajorLinkerVersion = rich ? 14 : 2;
        layout.MinorLinkerVersion = rich ? 38 : 0;
        std::string image = vexa_test::BuildImage(layout);
        if (rich) vexa_test::PutRichHeader(image, {{0x01020000u | 33135, 1}});
        return image;
    };
    const std::string mingw_texts = Texts({"Mingw-w64 runtime failure:", "GCC: (GNU) 12 20220819",
                                           "GCC: (GNU) 12-win32", "GCC: (GNU) 12-win32"});
    const std::string go_info =
        std::string("\xFF Go buildinf:\x04\x02", 16) + std::string(16, '\0') + "\x08go1.21.5";
    const std::string built_set =
        file("built/a.exe", built(x86[0], mingw_texts, false)) +
        file("built/b.exe", built(x86[1], mingw_texts, false)) +
        file("built/c.exe", built(x86[2], go_info, false)) + file("built/d.exe", built(x86[0], "", true)) +
        file("built/e.exe", built(x86[1], "", true)) + file("built/f.exe", built(x86[3], "", false));
    // The builds of three machines in one folder, some of whose lines join.
    std::string many_tree;
    for (std::size_t k = 0; k < many.size(); ++k)
        many_tree += file("many/" + std::to_string(k) + ".exe", many[k]);
    const std::pair<const char*, std::string> runs[] = {
        {"make-machines", "--MAKE\n0\tName\tset\n" + x86_set + x64_set +
                              file("set/notes.txt", "not an image") +
                              "p set/fifo\nl set/link.exe\ta.exe\nl set/loop\t.\nl set/to-fifo\tfifo\n"},
        {"make-list-members", "--MAKE\n0\tName\t--from-list\tlist.txt\t--members\tm.txt\n" + x86_set +
                                  file("list.txt", "set/a.exe\r\nset/b.exe\n\nmissing.exe\n")},
        {"make-machine-hex", "--MAKE\n1\tName\t--machine\t1C4h\t--end-at-call\t.\n" + thumb_set + x86_set},
        {"make-machine-full", "--MAKE\n2\tName\t--machine\tx64\t--members\tm.txt\tset\n" + x86_set + x64_set},
        {"make-signatures-lf", "--MAKE\n3\tName\t--signatures\tlf.sig\tset\t--against\tother\n" + x86_set +
                                   file("lf.sig", older + "\n#comment\n") +
                                   file("other/x.exe", vexa_test::EntryCodeImage(0x14C, x86[1], false)) +
                                   file("other/y.txt", "text")},
        {"make-signatures-bom", "--MAKE\n4\tName\t--past-code\t--signatures\tbom.sig\tset\t--against\tset\n" +
                                    x86_set + file("bom.sig", "\xEF\xBB\xBF" + older + "\r\n")},
        {"make-strict", "--MAKE\n0\tName\t--strict\t--from-list\tlist\tset\n" + x86_set +
                            file("short.exe", "MZ") + "d folder\nl dangling\tnowhere\n" +
                            file("list", "short.exe\nfolder\ndangling\n")},
        {"make-stdin", "--MAKE\n01\tName\t--end-at-jump\t--next-routine\t--from-list\t-\t--members\tm\n" +
                           x86_set + file("stdin", "set/a.exe\nset/b.exe\n")},
        {"make-failures",
         "--MAKE\n0\tName\t--members\tnone/m.txt\t--min-fixed\t32\tset\n" + x86_set + "p fifo\n"},
        {"make-usage", "--MAKE\n0\tName\t--machine\tz80\tset\n"},
        {"make-bad-name", "--MAKE\n0\tName, 55\tset\n" + x86_set},
        // Lines that an existing line beats or that are too loosely fixed.
        {"make-beaten", "--MAKE\n0\tName\t--signatures\twide.sig\t.\n" + x86_set + file("wide.sig", wide) +
                            file("empty.exe", vexa_test::EntryCodeImage(0x14C, "", false))},
        {"make-against-plain",
         "--MAKE\n0\tName\tset\t--against\tset\tother\n" + x86_set + x64_set + file("other/y.txt", "text")},
        {"make-joined", "--MAKE\n0\tName\t--members\tm\tmany\n" + many_tree},
        {"make-none-left", "--MAKE\n0\tName\t--min-fixed\t32\t--members\tm\tset\n" + x86_set},
        // Samples grouped by what built them, one of them of no known
        // toolchain.
        {"make-by-toolchain", "--MAKE\n0\t--by-toolchain\t--members\tm.txt\tbuilt\n" + built_set},
        {"make-by-toolchain-none-left", "--MAKE\n0\t--by-toolchain\t--min-fixed\t32\tbuilt\n" + built_set},
        {"make-by-toolchain-unknown", "--MAKE\n2\t--by-toolchain\t--members\tm\tset\n" + x86_set},
        {"make-by-toolchain-against", "--MAKE\n0\t--by-toolchain\tbuilt\t--against\tset\n" + built_set},
    };
    for (const auto& run : runs) std::ofstream(folder / run.first, std::ios::binary) << run.second;
    // Each file the run needs that it cannot have, and each usage error.
    const char* const failing[] = {
        "--against\tmissing",
        "--from-list\tset",
        "--from-list\tmissing",
        "--signatures\tmissing",
        "--signatures\tset",
        "--members\tset",
        "--machine\tx86\t--machine\tx64",
        "--min-fixed\t33",
        "--members\ta\t--members\tb",
        "--signatures=",
        "--against",
    };
    int k = 0;
    for (const char* args : failing) {
        std::ofstream(folder / ("make-fails-" + std::to_string(k++)), std::ios::binary)
            << "--MAKE\n0\tName\tset\t" << args << "\n"
            << x86_set << "p fifo\n";
    }
    std::ofstream(folder / "make-no-name", std::ios::binary) << "--MAKE\n0\t--strict\n";
    // Command lines that ask for no run: the help, the version and the
    // completion scripts.
    const char* const answers[] = {"--help",
                                   "Name\t--version",
                                   "--completions\tbash",
                                   "--completions\tzsh",
                                   "--completions\tfish",
                                   "--completions\tksh"};
    k = 0;
    for (const char* args : answers) {
        std::ofstream(folder / ("make-answer-" + std::to_string(k++)), std::ios::binary)
            << "--MAKE\n0\t" << args << "\n";
    }
    std::ofstream(folder / "make-no-sample", std::ios::binary) << "--MAKE\n0\tName\n";
}

void WriteSigconvSeeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "entries", std::ios::binary)
        << "; a userdb database\r\n"
           "[Example Compiler 6]\r\n"
           "signature = 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1\r\n"
           "ep_only = true\r\n"
           "\r\n"
           "[Not at the entry]\n"
           "signature = 4D 5A\n"
           "ep_only = false\n"
           "[Nibbles, and a comma]\n"
           "signature = 6? ?A 8B\n"
           "ep_only = true\n"
           "[#Leading hash]\n"
           "ep_only = true\n"
           "signature = e8 00 00 00 00\n";
    std::ofstream(folder / "malformed", std::ios::binary)
        << "text before any section\n"
           "[Twice]\nsignature = 90\nsignature = 90\nep_only = true\n"
           "[Odd token]\nsignature = 9 0\nep_only = true\n"
           "[Unknown key]\nsignature = 90\nep_only = true\nversion = 2\n"
           "[\x1A\t  ]\nsignature = ??\nep_only = true\n"
           "[Unended\nsignature = 90\nep_only = maybe\n"
           "[Long]\nsignature = "
        << std::string(3000, '9') << "\nep_only = true\n";
    // Text that is no userdb database: the project's own signature file,
    // and a section whose name is over 64 KiB among the directive's words.
    std::ofstream(folder / "project-signatures", std::ios::binary) << ProjectSignatures();
    std::ofstream(folder / "long-name-directives", std::ios::binary)
        << kDirectiveForms << "[" << LongName() << "]\r\nsignature = 55 8B EC\r\nep_only = true\r\n"
        << "[#check: allow few-fixed:]\r\nsignature = 55 8B\r\nep_only = true\r\n";
    // Command lines run in a tree (see the scanner's seeds for the digits:
    // where standard output goes, whether standard input is the tree's
    // "stdin").
    const auto file = [](const std::string& name, const std::string& bytes) {
        return "f " + name + "\t" + std::to_string(bytes.size()) + "\n" + bytes;
    };
    const std::string database =
        "[Example Compiler 6]\r\nsignature = 55 8B EC 6A FF 68 ?? ?? 6?\r\nep_only = true\r\n";
    const std::string signatures = ProjectSignatures();
    const std::pair<const char*, std::string> command_lines[] = {
        {"cli-convert", "--CLI\n0\tdb.txt\n" + file("db.txt", database)},
        {"cli-convert-stdin", "--CLI\n01\n" + file("stdin", database)},
        {"cli-convert-full", "--CLI\n2\tdb.txt\n" + file("db.txt", database)},
        {"cli-check", "--CLI\n0\t--check\tVEXA.SIG\n" + file("VEXA.SIG", signatures)},
        {"cli-check-stdin-pipe", "--CLI\n31\t--check=-\n" + file("stdin", "A, 55\nB, 8B EC\n")},
        {"cli-check-closed", "--CLI\n4\t--check\tVEXA.SIG\n" + file("VEXA.SIG", signatures)},
        {"cli-check-folder", "--CLI\n0\t--check\td\nd d\n"},
        {"cli-missing", "--CLI\n1\tnone.txt\n"},
        {"cli-usage", "--CLI\n0\t--check\ta\tb\n"},
        {"cli-help", "--CLI\n0\t--help\n"},
        {"cli-version", "--CLI\n0\t--version\tdb.txt\n"},
        {"cli-completions-bash", "--CLI\n0\t--completions\tbash\n"},
        {"cli-completions-zsh", "--CLI\n0\t--completions\tzsh\n"},
        {"cli-completions-fish", "--CLI\n0\t--completions\tfish\n"},
        {"cli-completions-other", "--CLI\n0\t--completions\t\n"},
    };
    for (const auto& line : command_lines)
        std::ofstream(folder / line.first, std::ios::binary) << line.second;
}

}  // namespace

// A literal's bytes, NUL bytes inside included.

// The scanner's seeds: hostile names, and command lines cut at NUL bytes.
void WriteScanSeeds(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    const std::pair<const char*, std::string> seeds[] = {
        {"quotes-commas", "dir/a \"quoted\", name.exe"},
        {"newline", "new\nline\r.exe"},
        {"controls", Bytes("\x01\x1b\x7f\0tab\t")},
        {"invalid-utf8", "bad\xff\xfe\xc3\xe2\x82 ok \xc3\xa9"},
        {"surrogate", "\xed\xa0\x80\xf4\x90\x80\x80"},
        {"options", Bytes("--json\0--jobs\0"
                          "8\0--signatures=x.sig\0--\0--csv")},
        {"bad-options", Bytes("--jobs\0"
                              "0\0--json\0--csv\0--signatures")},
    };
    for (const auto& seed : seeds) std::ofstream(folder / seed.first, std::ios::binary) << seed.second;
    // As a path and a signature name: the project's signature file, a name
    // over 64 KiB, and the directive's words.
    std::ofstream(folder / "project-signatures", std::ios::binary) << ProjectSignatures();
    std::ofstream(folder / "long-name", std::ios::binary) << "dir/" << LongName() << ".exe";
    std::ofstream(folder / "directive", std::ios::binary)
        << Bytes("#check: allow few-fixed:\0--json\0#check:");
    // Trees for the scanner's whole run: folders, images, a signature file,
    // links (a loop among them), a FIFO and odd names; the first line's
    // digits choose the jobs (0 to 2 more), --follow, --unordered, --hash,
    // --explain, a path named twice and --toolchain (odd: on).
    const std::string console = vexa_test::ConsoleImage();
    const std::string signatures = vexa_test::ConsoleSignatures();
    const auto file = [](const std::string& name, const std::string& bytes) {
        return "f " + name + "\t" + std::to_string(bytes.size()) + "\n" + bytes;
    };
    const std::pair<const char*, std::string> trees[] = {
        {"tree-plain", "--TREE\n2000001\nd a\n" + file("a/x.exe", console) + file("b.txt", "hello") +
                           file("VEXA.SIG", signatures)},
        {"tree-links", "--TREE\n110111\nd d\n" + file("d/x.exe", console) + file("VEXA.SIG", signatures) +
                           "l d/loop\t.\nl self\tself\nl to.exe\td/x.exe\nl dangling\tnowhere\np fifo\n"},
        {"tree-names", "--TREE\n201110\n" + file("sp ace.exe", console) + file("new\rline", "MZ") +
                           file("\xff\xfe", console) + "d e/m/p/t/y\n" + file("VEXA.SIG", signatures)},
    };
    for (const auto& tree : trees) std::ofstream(folder / tree.first, std::ios::binary) << tree.second;
    // Command lines run in a tree: the first line's digits choose where
    // standard output goes (0 a file, 1 /dev/null, 2 a full device, 3 a pipe
    // nobody reads, 4 closed), whether standard input is the tree's "stdin"
    // (odd) and the thread start that fails (0 none, 1 the first); the
    // arguments follow, TAB before each.
    const std::string images = "d a\nd a/sub\n" + file("a/x.exe", console) + file("a/sub/y.dll", console) +
                               file("b.txt", "hello") + file("VEXA.SIG", signatures) + "p fifo\nl loop\t.\n";
    const std::pair<const char*, std::string> command_lines[] = {
        {"cli-csv-summary", "--CLI\n000\t--csv\t--summary\t--hash\t.\n" + images},
        {"cli-json-explain", "--CLI\n102\t--json\t--explain\t--jobs\t3\ta\tb.txt\tfifo\tmissing\n" + images},
        {"cli-stdin-list", "--CLI\n010\t--from-list\t-\t--only\tnamed,not-pe\n" + images +
                               file("stdin", "a/x.exe\nb.txt\nmissing\n\n")},
        {"cli-null-list", "--CLI\n001\t-0\t--from-list=list\t--no-notes\n" + images +
                              file("list", Bytes("a/sub/y.dll\0b.txt\0a\0"))},
        {"cli-patterns",
         "--CLI\n003\t--include\t*.exe\t--exclude\ta/sub\t--follow\t--unordered\t.\ta\n" + images},
        {"cli-full", "--CLI\n200\t--summary\t.\n" + images},
        {"cli-toolchain", "--CLI\n000\t--toolchain\t--csv\t--explain\t.\n" + images},
        {"cli-pipe", "--CLI\n302\t--jobs\t2\t.\n" + images},
        {"cli-closed", "--CLI\n400\t--csv\t.\n" + images},
        {"cli-signature-shapes", "--CLI\n000\t--signatures\tlf.sig\ta\n" + images +
                                     file("lf.sig", "Name, 4D 5A 90 00 03 00 00 00\n")},
        {"cli-signature-mark", "--CLI\n100\t--signatures=bom.sig\ta\n" + images +
                                   file("bom.sig", "\xef\xbb\xbfName, 4D 5A 90 00 03 00 00 00\r\n")},
        {"cli-signature-missing", "--CLI\n000\t--signatures\tnone.sig\ta\n" + images},
        {"cli-usage", "--CLI\n0\t--jobs\n"},
        {"cli-help", "--CLI\n0\t--help\n"},
        {"cli-version", "--CLI\n0\t--json\t--version\n"},
        {"cli-completions-bash", "--CLI\n0\t--completions\tbash\n"},
        {"cli-completions-zsh", "--CLI\n0\t--completions\tzsh\n"},
        {"cli-completions-fish", "--CLI\n0\t--completions\tfish\n"},
        {"cli-completions-other", "--CLI\n0\t--completions\tcsh\n"},
        // Classes in patterns: ranges, negated, escaped, and one that
        // never closes.
        {"cli-pattern-classes",
         "--CLI\n000\t--include\t[a-c]/[!q]*.[e-f\\x]xe\t--include\t[^z][]]*\t--exclude\t[s\\u-v]ub\t"
         "--exclude\t[abc\t.\n" +
             images + file("a/[x.exe", console) + file("]y.dll", console)},
    };
    for (const auto& line : command_lines)
        std::ofstream(folder / line.first, std::ios::binary) << line.second;
    // The images that show what built them, in two trees (each input stays
    // under 128 KiB), with the console image and its signature file: the
    // toolchain in every format, with and without the evidence.
    const std::vector<std::pair<std::string, std::string>> built = ToolchainImages();
    std::string halves[2];
    for (std::size_t k = 0; k < built.size(); ++k)
        halves[k % 2] += file("tc/" + built[k].first + ".exe", built[k].second);
    const std::string base = file("tc/console.exe", console) + file("VEXA.SIG", signatures);
    const std::pair<const char*, std::string> toolchain_runs[] = {
        {"tree-toolchain-0", "--TREE\n2000101\n" + base + halves[0]},
        {"tree-toolchain-1", "--TREE\n0000001\n" + base + halves[1]},
        {"cli-toolchain-text-0", "--CLI\n000\t--toolchain\t--explain\ttc\n" + base + halves[0]},
        {"cli-toolchain-text-1", "--CLI\n000\t--toolchain\t--explain\ttc\n" + base + halves[1]},
        {"cli-toolchain-json", "--CLI\n000\t--toolchain\t--json\t--hash\ttc\n" + base + halves[0]},
        {"cli-toolchain-csv",
         "--CLI\n000\t--toolchain\t--csv\t--only\tnamed,not-pe\ttc\n" + base + halves[1]},
        {"cli-toolchain-plain", "--CLI\n000\t--toolchain\ttc\n" + base + halves[1]},
    };
    for (const auto& run : toolchain_runs) std::ofstream(folder / run.first, std::ios::binary) << run.second;
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--sigmake") {
        WriteSigmakeSeeds(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--sigconv") {
        WriteSigconvSeeds(argv[2]);
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--scan") {
        WriteScanSeeds(argv[2]);
        return 0;
    }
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
        std::cerr << "usage: make_seeds [--cases|--sigmake|--sigconv|--scan] <folder>\n";
        return 2;
    }
    const std::filesystem::path folder(argv[argc - 1]);
    std::filesystem::create_directories(folder);
    const std::string console = vexa_test::ConsoleImage();
    Write(folder, "console", vexa_fuzz::JoinInput(console, vexa_test::ConsoleSignatures()));
    Write(folder, "console-forms", vexa_fuzz::JoinInput(console, kSignatureForms));
    Write(folder, "console-nosig", console);
    Write(folder, "console-project", vexa_fuzz::JoinInput(console, ProjectSignatures()));
    Write(folder, "console-long-name-directives", vexa_fuzz::JoinInput(console, HandMadeSignatures()));

    ImageLayout wide;
    wide.Machine = 0x8664;
    wide.SizeOfOptionalHeader = 240;
    wide.sections = {{".text", 0x200, 0x1000, 0x200, 0x400}};
    Write(folder, "pe32plus", vexa_fuzz::JoinInput(vexa_test::BuildImage64(wide, 0x1000), kSignatureForms));

    ImageLayout many;
    for (std::uint32_t i = 0; i < 300; ++i) {
        many.sections.push_back(
            {".s" + std::to_string(i), 0x1800, 0x1000 * (i + 1), 0x200, 0x400 + 0x100 * i});
    }
    Write(folder, "many-sections", vexa_fuzz::JoinInput(vexa_test::BuildImage(many), "A, 00\r\n"));

    for (const std::uint16_t optional :
         {std::uint16_t{0}, std::uint16_t{0x60}, std::uint16_t{240}, std::uint16_t{0xFFFF}}) {
        ImageLayout odd;
        odd.SizeOfOptionalHeader = optional;
        odd.sections = {{".text", 0x100, 0x1000, 0x200, 0x200}, {".data", 0x100, 0x1000, 0x200, 0x300}};
        Write(folder, "optional-" + std::to_string(optional),
              vexa_fuzz::JoinInput(vexa_test::BuildImage(odd), kSignatureForms));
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

    // Inputs with a control line: each read call failing in turn, each
    // chunk marker, and argument texts that name the planted files, odd
    // names, wildcards and quoting. As cases for every platform they would
    // repeat the images above, so they are left out there.
    if (!g_cases) {
        const std::string with_signatures = vexa_fuzz::JoinInput(console, vexa_test::ConsoleSignatures());
        for (unsigned failing = 1; failing < vexa_fuzz::kFaultChoices; ++failing) {
            Write(folder, "control-read-" + std::to_string(failing),
                  vexa_fuzz::ControlLine(failing, 3, "image.exe") + with_signatures);
        }
        for (unsigned rank = 0; rank < vexa_fuzz::kMarkerChoices; ++rank) {
            Write(folder, "control-marker-" + std::to_string(rank),
                  vexa_fuzz::ControlLine(0, rank, "image.exe") +
                      vexa_fuzz::JoinInput(console, kSignatureForms + HandMadeSignatures()));
        }
        const char* const arguments[] = {
            "",
            "   ",
            "\"a b.exe\"",
            "a b.exe",
            "*x",
            "dir/*",
            "dir/*x",
            "dir/",
            "empty/",
            "?",
            "\"q\".exe",
            "\"\"q\"\".exe",
            " lead.exe",
            "\" lead.exe\"",
            "-",
            ".hidden",
            "[ab].exe",
            "\xc3\xbcn\xc3\xaf.exe",
            "\xff.exe",
            "pipe.exe",
            "loop1",
            "dangling",
            "dir/inner.exe",
            "./image.exe",
            "\"image.exe",
            "image.exe\"",
            "\"image.exe\" x",
            "image.exe\t",
            "*",
            "**",
            "?x",
            "*.exe",
            "dir",
            "image.exe\r",
            "stars/*",
            "stars/?*",
        };
        unsigned k = 0;
        for (const char* text : arguments) {
            Write(folder, "control-arguments-" + std::to_string(k),
                  vexa_fuzz::ControlLine(0, 3, text) + with_signatures);
            ++k;
        }
        Write(folder, "control-project",
              vexa_fuzz::ControlLine(2, 0, "dir/*") + vexa_fuzz::JoinInput(console, ProjectSignatures()));
    }

    // Images that show what built them: a Rich header, imports, texts of
    // compilers in the data, Go's build information, .NET's metadata, UPX's
    // sections and header, and an installer's overlay.
    for (const auto& [name, bytes] : ToolchainImages()) Write(folder, name, bytes);

    Write(folder, "short", "MZ");
    Write(folder, "not-pe", "MZ" + std::string(62, '\0'));
    return 0;
}
