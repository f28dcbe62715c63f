/*
 * Checks which toolchain is named for a PE image from the marks in the file. A test starts from
 * DataImage, adds patches, sections or header fields to the layout and has BuildImage turn it into
 * bytes; Rich headers and overlays are added to those bytes afterwards. Check passes the finished
 * file to Identify, which writes it to disk, examines it and asks for the toolchain, then compares
 * name, version and one supporting fact. Many rows are near misses, where a lone or damaged mark
 * must leave the name empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "image/examine.h"
#include "pe_builder.h"
#include "temp_dir.h"
#include "toolchain/toolchain.h"

namespace vexa {
namespace {

using vexa_test::BuildImage;
using vexa_test::ImageLayout;
using vexa_test::PutRichHeader;
using vexa_test::RichEntry;
using vexa_test::StoreU32;
using vexa_test::TestSection;

// One section of data, .rdata at RVA 1000h and file offset 400h, 1000h
// bytes; the NT headers at 100h leave room for a Rich header before them.
constexpr std::int64_t kData = 0x400;
constexpr std::uint32_t kDataRva = 0x1000;
constexpr std::uint32_t kDataSize = 0x1000;

// Offset 200h of the data lies at RVA 1200h and file offset 600h; the offsets in the expected
// evidence follow from this. The file ends with the section, so bytes appended to the built image
// form an overlay.
ImageLayout DataImage() {
    ImageLayout layout;
    layout.e_lfanew = 0x100;
    layout.sections = {
        TestSection{".rdata", kDataSize, kDataRva, kDataSize, static_cast<std::uint32_t>(kData)}};
    layout.file_length = kData + kDataSize;
    return layout;
}

// Bytes put at offset `at` of the section's data.
void Put(ImageLayout& layout, std::uint32_t at, const std::string& bytes) {
    layout.patches.emplace_back(kData + at, bytes);
}

std::string Cut(const std::string& bytes, std::size_t length) { return bytes.substr(0, length); }

Toolchain Identify(const std::string& bytes) {
    vexa_test::TempDir dir;
    const std::string path = dir.Write("image.exe", bytes);
    Examination found;
    InputFile image;
    Toolchain toolchain;
    // The image stays open after the examination because IdentifyToolchain reads more of it.
    // CloseImage runs on both paths, before the temporary folder goes, since Windows normally
    // refuses to delete an open file.
    if (ExamineImageKeptOpen(path, NameRule::PathNotFollowingLinks, found, false, image)) {
        toolchain = IdentifyToolchain(image, found);
    } else {
        // Were the name left empty, a badly built image would pass the rows that expect no name.
        toolchain.name = "(no PE image)";
    }
    CloseImage(image);
    return toolchain;
}

bool HasEvidence(const Toolchain& toolchain, const std::string& text) {
    return std::any_of(toolchain.evidence.begin(), toolchain.evidence.end(),
                       [&](const std::string& fact) { return fact.find(text) != std::string::npos; });
}

std::string Joined(const Toolchain& toolchain) {
    std::string text;
    for (const std::string& fact : toolchain.evidence) text += fact + "; ";
    return text;
}

// The name and version must match in full, while the evidence is searched for inside the facts.
// Rows with an empty name still ask for a fact, which shows that the image was examined.
struct Case {
    const char* what;
    std::string image;
    const char* name;
    const char* version;
    const char* evidence;  // a text that one fact holds
};

void Check(const std::vector<Case>& cases) {
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const Toolchain found = Identify(row.image);
        EXPECT_EQ(found.name, row.name);
        EXPECT_EQ(found.version, row.version);
        EXPECT_TRUE(HasEvidence(found, row.evidence)) << Joined(found);
        EXPECT_TRUE(!found.name.empty() || found.version.empty());
    }
}

// The Rich header goes into the finished bytes, after the linker version has been set in this
// function's own copy of the layout. A key_error other than 0 spoils its checksum.
std::string WithRich(ImageLayout layout, std::uint8_t major, std::uint8_t minor,
                     const std::vector<RichEntry>& entries, std::uint32_t key_error = 0) {
    layout.MajorLinkerVersion = major;
    layout.MinorLinkerVersion = minor;
    std::string image = BuildImage(layout);
    PutRichHeader(image, entries, key_error);
    return image;
}

TEST(ToolchainTest, RichHeader) {
    // An entry's first number has the product in its upper half and the build in its lower half;
    // the second is a count. The build reported as the linker's is the last entry's 33135, not the
    // first's 33130.
    const std::vector<RichEntry> vs2022 = {
        {0x01050000u | 33130, 12}, {0x00010000u, 90}, {0x01020000u | 33135, 1}};
    // The second count is the largest that 32 bits hold, so adding the two as 32-bit numbers would
    // overflow.
    const std::vector<RichEntry> billions = {{0x01040000u | 33130, 3000000000u},
                                             {0x01020000u | 33135, 4294967295u}};
    // The product name needs linker version and build to fit the table together: 14.38 with 33135
    // gives 17.8, while 11.0 with the same build falls back to "build 33135". A failed checksum
    // takes the name away but leaves a fact that tells of it.
    Check({
        {"valid, the linker's build in the table", WithRich(DataImage(), 14, 38, vs2022),
         "Microsoft Visual C++", "Visual Studio 2022 17.8",
         "Rich header: 3 entries, linker 14.38 build 33135 (Visual Studio 2022 17.8)"},
        {"valid, a build not in the table", WithRich(DataImage(), 14, 38, {{0x01020000u | 39999, 1}}),
         "Microsoft Visual C++", "build 39999", "linker 14.38 build 39999 (not in the table)"},
        {"a build of the table under another linker version",
         WithRich(DataImage(), 11, 0, {{0x01020000u | 33135, 1}}), "Microsoft Visual C++", "build 33135",
         "linker 11.0 build 33135 (not in the table)"},
        {"counts in the billions", WithRich(DataImage(), 14, 38, billions), "Microsoft Visual C++",
         "Visual Studio 2022 17.8", "Rich header: 2 entries"},
        {"the checksum wrong by one", WithRich(DataImage(), 14, 38, vs2022, 1), "", "",
         "whose checksum does not match"},
        {"the last entry is the imports' count", WithRich(DataImage(), 14, 38, {{0x00010000u, 5}}),
         "Microsoft Visual C++", "", "Rich header: 1 entry, linker 14.38"},
    });
    // "Rich" with no start mark before it is no Rich header.
    std::string lone = BuildImage(DataImage());
    // Stored low byte first, the number spells Rich, at a place ahead of the NT headers where such
    // a header could stand.
    StoreU32(lone, 0x80, 0x68636952u);
    EXPECT_EQ(Identify(lone).name, "");
    EXPECT_FALSE(HasEvidence(Identify(lone), "Rich"));
}

// An import directory at RVA 1000h whose descriptors name the DLLs, their
// names from 800h on.
std::string WithImports(const std::vector<std::string>& dlls, ImageLayout layout = DataImage()) {
    // Entry 1 of the data directories is the import table. A descriptor takes 20 bytes with the
    // name's RVA at offset 12, and the size counts one more for the closing empty one. If
    // cygwin1.dll comes first, its name lies at RVA 1800h and the next at 180Ch, after 11
    // characters and a NUL. Descriptors and a caller's other marks have to stay below 800h.
    layout.DirectoryRvas[1] = kDataRva;
    layout.DirectorySizes[1] = 20 * static_cast<std::uint32_t>(dlls.size() + 1);
    std::uint32_t name_at = 0x800;
    std::string descriptors;
    for (const std::string& dll : dlls) {
        std::string entry(20, '\0');
        StoreU32(entry, 12, kDataRva + name_at);
        descriptors += entry;
        Put(layout, name_at, dll + std::string(1, '\0'));
        name_at += static_cast<std::uint32_t>(dll.size() + 1);
    }
    Put(layout, 0, descriptors);
    return BuildImage(layout);
}

TEST(ToolchainTest, Imports) {
    // A name that runs to the end of the section and of the file.
    ImageLayout unended = DataImage();
    unended.DirectoryRvas[1] = kDataRva;
    std::string descriptor(20, '\0');
    // The name starts at RVA 1FFAh and its six letters take the last six bytes, so no NUL follows.
    // It begins like cygwin1.dll but must not be matched on that.
    StoreU32(descriptor, 12, kDataRva + kDataSize - 6);
    Put(unended, 0, descriptor);
    Put(unended, kDataSize - 6, "cygwin");
    // Descriptors to the end of the data, none of them empty: every one is
    // read, and none further.
    ImageLayout endless = DataImage();
    endless.DirectoryRvas[1] = kDataRva;
    // 4096 bytes hold 204 whole descriptors with 16 bytes over, and their name RVAs of 01010101h
    // lie outside the image. The walk has to stop at the end of the data, as no empty descriptor
    // stops it.
    Put(endless, 0, std::string(kDataSize, '\x01'));
    std::vector<std::string> many;
    for (int i = 0; i < 10; ++i) many.push_back("libgcc_s_" + std::to_string(i) + ".dll");
    const Toolchain repeated = Identify(WithImports({"cygwin1.dll", "CYGWIN1.dll", "cygwin1.dll"}));
    EXPECT_EQ(std::count(repeated.evidence.begin(), repeated.evidence.end(), "imports cygwin1.dll"), 1)
        << Joined(repeated);
    // Facts that point to two families cancel the name instead of letting the first one win.
    // msvcrt.dll comes with Windows and serves several toolchains, so it stays a mere fact. Of ten
    // run-time DLLs, eight are shown and two counted.
    Check({
        {"more run-time DLLs than are shown", WithImports(many), "", "", "2 more run-time DLLs imported"},
        {"Visual C++'s debug run-time", WithImports({"KERNEL32.dll", "VCRUNTIME140D.dll"}),
         "Microsoft Visual C++", "", "imports VCRUNTIME140D.dll"},
        {"an older Visual C++ run-time", WithImports({"MSVCR100.dll"}), "Microsoft Visual C++", "",
         "imports MSVCR100.dll"},
        {"msvcrt.dll alone names nothing", WithImports({"msvcrt.dll"}), "", "", "imports msvcrt.dll"},
        {"Cygwin", WithImports({"cygwin1.dll", "KERNEL32.dll"}), "Cygwin", "", "imports cygwin1.dll"},
        {"MSYS2", WithImports({"msys-2.0.dll"}), "MSYS2", "", "imports msys-2.0.dll"},
        {"Cygwin and MSYS2 disagree", WithImports({"cygwin1.dll", "msys-2.0.dll"}), "", "",
         "evidence disagrees: Cygwin and MSYS2; no name given"},
        {"a name without an end", BuildImage(unended), "", "", "an imported DLL's name has no end"},
        {"descriptors without an end", BuildImage(endless), "", "", "linker version 0.0"},
    });
}

// Go's build information at offset 200h of the data: the mark, pointer
// size 8, the flags, then the version after its length byte.
std::string GoInline(const std::string& version) {
    // The mark and two single bytes make 16 bytes, zeros fill up to 32, and the length byte sits
    // at offset 32 with the text from 33 on; for go1.21.5 it is 8. One byte is enough while the
    // version is shorter than 128 bytes.
    std::string blob = std::string("\xFF Go buildinf:", 14) + std::string(1, '\x08') + std::string(1, '\x02');
    blob.resize(32, '\0');
    return blob + static_cast<char>(version.size()) + version;
}

TEST(ToolchainTest, GoBuildInformation) {
    ImageLayout inline_form = DataImage();
    Put(inline_form, 0x200, GoInline("go1.21.5"));
    // Go before 1.18: pointers (4 bytes here) to a string header, at RVA
    // 1300h, that points to the text at RVA 1310h; ImageBase is 0.
    ImageLayout pointer_form = DataImage();
    std::string blob = std::string("\xFF Go buildinf:", 14) + std::string(1, '\x04') + std::string(1, '\x00');
    blob.resize(32, '\0');
    // The pointer at offset 16 leads to the string header at RVA 1300h, which holds 1310h and 9,
    // the length of go1.16.15. The flags byte is 0 for this form, where GoInline sets 2.
    StoreU32(blob, 16, kDataRva + 0x300);
    Put(pointer_form, 0x200, blob);
    std::string header(8, '\0');
    StoreU32(header, 0, kDataRva + 0x310);
    StoreU32(header, 4, 9);
    Put(pointer_form, 0x300, header);
    Put(pointer_form, 0x310, "go1.16.15");
    // The blob cut by the end of the file, its mark ending on the last byte.
    ImageLayout cut = DataImage();
    // Data offset FF2h is file offset 13F2h, the place that the expected fact names.
    Put(cut, kDataSize - 14, std::string("\xFF Go buildinf:", 14));
    // A length that runs past the data.
    ImageLayout long_version = DataImage();
    // The blob up to and including its length byte, placed 40 bytes before the end, leaves 7
    // bytes. The length is then raised to 127, far past them.
    Put(long_version, kDataSize - 40, GoInline("go1.21.5").substr(0, 33));
    long_version.patches.back().second.back() = '\x7F';
    // A program that reads Go's files holds the mark as a string of its own.
    ImageLayout constant_first = DataImage();
    // The pointer size after this mark is 0, so it is passed over and the search has to go on to
    // the blob at 200h.
    Put(constant_first, 0x100, std::string("\xFF Go buildinf:\0\0", 16));
    Put(constant_first, 0x200, GoInline("go1.22.1"));
    ImageLayout not_go = DataImage();
    Put(not_go, 0x200, GoInline("1.21.5"));
    // The reported version drops the leading go of the file's text, and a text without it, such as
    // 1.21.5, is not accepted.
    Check({
        {"inline", BuildImage(inline_form), "Go", "1.21.5", "Go build info: go1.21.5"},
        {"through pointers", BuildImage(pointer_form), "Go", "1.16.15", "Go build info: go1.16.15"},
        {"cut short at the end of the file", Cut(BuildImage(cut), kData + kDataSize), "", "",
         "Go build info mark at 0x13F2 with no version that Go writes"},
        {"a length past the data", BuildImage(long_version), "", "", "with no version that Go writes"},
        {"the mark as a constant of another program, then Go's own", BuildImage(constant_first), "Go",
         "1.22.1", "Go build info: go1.22.1"},
        {"a version that is no Go version", BuildImage(not_go), "", "", "with no version that Go writes"},
    });
}

TEST(ToolchainTest, DotNetMetadata) {
    ImageLayout layout = DataImage();
    // Directory 14 points to the CLR header, 72 bytes long, whose field at offset 8 gives the
    // metadata's RVA, here 1200h.
    layout.DirectoryRvas[14] = kDataRva + 0x100;
    layout.DirectorySizes[14] = 72;
    std::string header(16, '\0');
    StoreU32(header, 0, 72);
    StoreU32(header, 8, kDataRva + 0x200);
    Put(layout, 0x100, header);
    std::string root(16, '\0');
    // The metadata root starts with the signature BSJB. The 12 at offset 12 is the length of the
    // version text, ten characters padded with NULs to a multiple of four.
    StoreU32(root, 0, 0x424A5342u);
    StoreU32(root, 12, 12);
    Put(layout, 0x200, root + std::string("v4.0.30319\0\0", 12));
    ImageLayout wrong = layout;
    // The root was the patch added last, so this spoils the first byte of its signature and
    // nothing else.
    wrong.patches.back().second[0] = 'X';
    Check({
        {"metadata version", BuildImage(layout), ".NET", "v4.0.30319", ".NET metadata version v4.0.30319"},
        {"no metadata signature", BuildImage(wrong), "", "", "linker version"},
    });
}

std::string Texts(const std::vector<std::string>& texts) {
    std::string bytes;
    for (const std::string& text : texts) bytes += text + std::string(1, '\0');
    return bytes;
}

// The order of the gcc texts is part of the input: it decides whether GCC is said to have compiled
// the program.
std::string MingwImage(std::uint8_t linker_major, const std::vector<std::string>& gcc) {
    ImageLayout layout = DataImage();
    layout.MajorLinkerVersion = linker_major;
    Put(layout, 0x100, Texts({"Mingw-w64 runtime failure:"}));
    Put(layout, 0x800, Texts(gcc));
    return BuildImage(layout);
}

// A Go program whose build information is gone is told by the build ID at
// the start of its code, or by its function table that leads to its
// functions' names.
TEST(ToolchainTest, GoWithoutBuildInformation) {
    ImageLayout build_id = DataImage();
    Put(build_id, 0, std::string("\xFF Go build ID: \"abc/def\"\n \xFF", 26));
    ImageLayout table = DataImage();
    // Magic, two zero bytes, the instruction quantum 1 and the pointer size 8, then eight words of
    // 8 bytes. Word 3 is the names' offset from the start of the table: 400h + 80h gives 480h,
    // where the names are put.
    std::string header = std::string("\xF1\xFF\xFF\xFF\x00\x00\x01\x08", 8);
    header.resize(8 + 8 * 8, '\0');
    StoreU32(header, 8, 5);             // functions
    StoreU32(header, 16, 1);            // files
    StoreU32(header, 8 + 3 * 8, 0x80);  // the names, after the start of the code
    Put(table, 0x400, header);
    Put(table, 0x480, Texts({"runtime.text", "runtime.main"}));
    // The same header whose names' offset leads to no name.
    ImageLayout no_names = table;
    // Replaces the names at 480h, the last patch, and leaves the header whole, which is not enough
    // by itself.
    no_names.patches.back().second = std::string(16, '\x01');
    // The magic as another program's constant, with no header after it.
    ImageLayout constant = DataImage();
    Put(constant, 0x400, std::string("\xF1\xFF\xFF\xFF\x00\x00\x00\x00", 8));
    Check({
        {"the build ID at the start of the code", BuildImage(build_id), "Go", "", "Go build ID at 0x400"},
        {"the function table", BuildImage(table), "Go", "", "Go function table (pclntab) at 0x800"},
        {"a function table that leads to no names", BuildImage(no_names), "", "", "linker version"},
        {"the table's magic alone", BuildImage(constant), "", "", "linker version"},
    });
}

// Delphi's programs: Borland's section names and the resource PACKAGEINFO;
// C++Builder's hold its run-time text too, and are not called Delphi.
TEST(ToolchainTest, Delphi) {
    // The resource's name in UTF-16, 11 letters in 22 bytes; the length is given because the first
    // NUL would otherwise end the string.
    const std::string package_info("P\0A\0C\0K\0A\0G\0E\0I\0N\0F\0O\0", 22);
    ImageLayout delphi = DataImage();
    // A section without bytes in the file adds a name to the section table and leaves the file
    // offsets alone.
    delphi.sections.push_back(TestSection{".itext", 0x100, 0x2000, 0, 0});
    Put(delphi, 0x300, package_info);
    ImageLayout old_delphi = DataImage();
    old_delphi.sections.push_back(TestSection{"CODE", 0x100, 0x2000, 0, 0});
    old_delphi.sections.push_back(TestSection{"DATA", 0x100, 0x3000, 0, 0});
    Put(old_delphi, 0x300, package_info);
    ImageLayout builder = delphi;
    // Added to an image that would otherwise count as Delphi, so this text has to take the name
    // away.
    Put(builder, 0x500, "__CPPdebugHook");
    ImageLayout resource_only = DataImage();
    Put(resource_only, 0x300, package_info);
    ImageLayout sections_only = DataImage();
    sections_only.sections.push_back(TestSection{".itext", 0x100, 0x2000, 0, 0});
    Check({
        {"Delphi 2009 and later", BuildImage(delphi), "Delphi", "", "resource PACKAGEINFO"},
        {"older Delphi", BuildImage(old_delphi), "Delphi", "", "sections CODE and DATA"},
        {"C++Builder", BuildImage(builder), "", "", "C++Builder's run-time text"},
        {"the resource alone", BuildImage(resource_only), "", "", "linker version"},
        {"the sections alone", BuildImage(sections_only), "", "", "section .itext"},
    });
}

TEST(ToolchainTest, GccAndItsRunTimes) {
    // The two texts differ in version, so the rows show whose text is used. The order crt, gcc,
    // gcc, crt gives MinGW-w64 GCC with 12-win32; crt, crt, gcc holds the same two texts and gives
    // MinGW-w64 without a version.
    const std::string crt = "GCC: (GNU) 12 20220819";
    const std::string gcc = "GCC: (GNU) 12-win32";
    ImageLayout gnat = DataImage();
    gnat.MajorLinkerVersion = 2;
    Put(gnat, 0x100, Texts({"Mingw-w64 runtime failure:", "GNAT Version: 12-win32"}));
    Put(gnat, 0x800, Texts({crt, gcc, gcc}));
    ImageLayout mingw_org = DataImage();
    Put(mingw_org, 0x800, Texts({"GCC: (MinGW.org GCC-6.3.0-1) 6.3.0"}));
    // mingw.org's run-time by its own words, under a GCC that names no
    // distributor; MinGW-w64's words are not its.
    ImageLayout mingw_org_runtime = DataImage();
    Put(mingw_org_runtime, 0x100, Texts({"Mingw runtime failure:"}));
    Put(mingw_org_runtime, 0x800, Texts({"GCC: (GNU) 4.8.1", "GCC: (GNU) 4.8.1 b", "GCC: (GNU) 4.8.1 b"}));
    ImageLayout fpc = DataImage();
    Put(fpc, 0x10, Texts({"FPC 3.2.2 [2021/05/16] for x86_64 - Win64"}));
    ImageLayout rust = DataImage();
    rust.MajorLinkerVersion = 2;
    Put(rust, 0x100, Texts({"Mingw-w64 runtime failure:"}));
    Put(rust, 0x400, "/rustc/90b35a6239c3d8bdabc530a6a0816f7ff89a0aaf/library/core/src/fmt/mod.rs");
    Put(rust, 0x800, Texts({crt, gcc, gcc}));
    ImageLayout bad_hash = rust;
    // patches[1] is the path. After the seven characters of /rustc/, index 10 is the fourth of the
    // hash's forty digits; with X there the image counts as plain GCC's and has the version
    // 12-win32 again.
    bad_hash.patches[1].second[10] = 'X';
    ImageLayout windows_path = DataImage();
    Put(windows_path, 0x400,
        "/rustc/90b35a6239c3d8bdabc530a6a0816f7ff89a0aaf\\library\\core\\src\\fmt\\mod.rs");
    ImageLayout no_separator = DataImage();
    Put(no_separator, 0x400, "/rustc/90b35a6239c3d8bdabc530a6a0816f7ff89a0aafX");
    ImageLayout both = DataImage();
    Put(both, 0x100, Texts({"Mingw-w64 runtime failure:"}));
    std::string image_both = WithImports({"VCRUNTIME140.dll"}, both);
    // The linker version parts the linkers: crt, crt, gcc gives MinGW-w64 under 2 and Clang with
    // mingw-w64 under 14. Rust is added in brackets to a family found by other means; by itself
    // its path is a fact without a name.
    Check({
        {"GCC compiled the program", MingwImage(2, {crt, gcc, gcc, crt}), "MinGW-w64 GCC", "12-win32",
         "GCC identification: \"GCC: (GNU) 12 20220819\", \"GCC: (GNU) 12-win32\""},
        {"the run-time's texts first: not GCC's program, GNU ld", MingwImage(2, {crt, crt, gcc}), "MinGW-w64",
         "", "MinGW-w64 run-time text"},
        {"the same under LLVM's linker", MingwImage(14, {crt, crt, gcc}), "Clang with mingw-w64", "",
         "linker version 14.0"},
        {"one text only", MingwImage(2, {gcc}), "MinGW-w64", "", "GCC identification"},
        {"Ada on MinGW-w64 GCC", BuildImage(gnat), "MinGW-w64 GCC (GNAT)", "12-win32", "Ada run-time text"},
        {"mingw.org", BuildImage(mingw_org), "mingw.org GCC", "6.3.0", "MinGW.org GCC-6.3.0-1"},
        {"mingw.org's run-time", BuildImage(mingw_org_runtime), "mingw.org GCC", "4.8.1 b",
         "mingw.org run-time text \"Mingw runtime failure\""},
        {"MinGW-w64's run-time is not mingw.org's", MingwImage(2, {gcc}), "MinGW-w64", "",
         "MinGW-w64 run-time text"},
        {"Free Pascal", BuildImage(fpc), "Free Pascal", "3.2.2", "Free Pascal identification"},
        {"Rust on MinGW-w64 GCC", BuildImage(rust), "MinGW-w64 GCC (Rust)", "",
         "Rust compiler path /rustc/90b35a6239c3d8bdabc530a6a0816f7ff89a0aaf"},
        {"a Rust path whose hash is no hash", BuildImage(bad_hash), "MinGW-w64 GCC", "12-win32",
         "MinGW-w64 run-time text"},
        {"Rust's path on no family's run-time", BuildImage(windows_path), "", "", "Rust compiler path"},
        {"Rust on Visual C++, its library built on Windows", WithImports({"VCRUNTIME140.dll"}, windows_path),
         "Microsoft Visual C++ (Rust)", "",
         "Rust compiler path /rustc/90b35a6239c3d8bdabc530a6a0816f7ff89a0aaf"},
        {"a hash that runs on", BuildImage(no_separator), "", "", "linker version"},
        {"Visual C++ and MinGW-w64 disagree", image_both, "", "",
         "evidence disagrees: Microsoft Visual C++ and MinGW-w64; no name given"},
    });
}

TEST(ToolchainTest, InnoSetupLoaderTable) {
    const std::string mark("rDlPtS\xCD\xE6\xD7\x7B\x0B\x2A", 12);
    std::string table(24, '\0');
    StoreU32(table, 0, 1);       // the table's version
    StoreU32(table, 4, 0x9000);  // the setup's total size
    ImageLayout inno = DataImage();
    Put(inno, 0x300, mark + table);
    ImageLayout constant = DataImage();
    // Read as a table, the four bytes after the mark are 00 61 6E 6F, which is not version 1, so
    // the mark counts for nothing.
    Put(constant, 0x300, mark + std::string("\0", 1) + "another string");
    Check({
        {"the loader's table", BuildImage(inno), "Inno Setup", "", "Inno Setup loader table at 0x700"},
        {"the mark alone", BuildImage(constant), "", "", "linker version"},
    });
}

TEST(ToolchainTest, MarksOfTheImage) {
    ImageLayout wine = DataImage();
    // Added to the patches directly because 40h is a file offset, right behind the 64-byte DOS
    // header, and Put would place it in the data. The MinGW-w64 text added next must not outweigh
    // this mark.
    wine.patches.emplace_back(0x40, "Wine builtin DLL");
    Put(wine, 0x100, Texts({"Mingw-w64 runtime failure:"}));
    ImageLayout efi = DataImage();
    // Subsystem 10 is an EFI application and 3 a console program; the same ELF section names give
    // no name under the second.
    efi.Subsystem = 10;
    efi.sections.push_back(TestSection{".dynamic", 0x100, 0x2000, 0, 0});
    efi.sections.push_back(TestSection{".rela", 0x100, 0x3000, 0, 0});
    ImageLayout efi_console = efi;
    efi_console.Subsystem = 3;
    // Nothing but marks, none of them whole.
    ImageLayout marks = DataImage();
    std::string filler;
    while (filler.size() < kDataSize) filler += std::string("FPC /rustc/GCC: (x) \xFF Go buildinf:", 34);
    // The marks follow on one another with nothing valid behind them, and the last is cut off. The
    // search has to get through them and end without a name.
    Put(marks, 0, filler.substr(0, kDataSize));
    ImageLayout aspack = DataImage();
    aspack.sections.push_back(TestSection{".aspack", 0x100, 0x2000, 0, 0});
    // GRUB's EFI image as grub-mkimage lays it out: its modules in "mods",
    // no linker's version.
    ImageLayout grub = DataImage();
    // GRUB is named for an EFI subsystem, a mods section and linker version 0.0 together; the two
    // variants after it break one condition each.
    grub.Subsystem = 10;
    grub.sections.push_back(TestSection{"mods", 0x100, 0x2000, 0, 0});
    ImageLayout grub_linked = grub;
    grub_linked.MajorLinkerVersion = 2;
    grub_linked.MinorLinkerVersion = 38;
    ImageLayout grub_console = grub;
    grub_console.Subsystem = 3;
    Check({
        {"Wine's mark", BuildImage(wine), "Wine built-in", "", "Wine built-in mark at 0x40"},
        {"an EFI image converted from ELF", BuildImage(efi), "GNU-EFI", "",
         "EFI image with the ELF sections"},
        {"ELF sections outside EFI", BuildImage(efi_console), "", "", "linker version"},
        {"a packer's section", BuildImage(aspack), "ASPack", "", "section .aspack"},
        {"GRUB's EFI image", BuildImage(grub), "GNU GRUB", "", "EFI image with GRUB's modules section"},
        {"a section mods that a linker wrote", BuildImage(grub_linked), "", "", "linker version 2.38"},
        {"a section mods outside EFI", BuildImage(grub_console), "", "", "linker version 0.0"},
        {"a section of nothing but marks", BuildImage(marks), "", "", "with no version that Go writes"},
    });
}

ImageLayout UpxLayout() {
    ImageLayout layout = DataImage();
    // UPX0 takes 8000h bytes of address space from RVA 1000h and none in the file; UPX1 follows at
    // 9000h with the data. The header text starts at 3E0h, and 3.96 with its NUL takes five bytes,
    // so UPX! stands at 3E5h, the offset in the evidence.
    layout.sections = {TestSection{"UPX0", 0x8000, 0x1000, 0, 0},
                       TestSection{"UPX1", kDataSize, 0x9000, kDataSize, static_cast<std::uint32_t>(kData)}};
    layout.patches.emplace_back(kData - 0x20, std::string("3.96\0UPX!", 9));
    return layout;
}

TEST(ToolchainTest, Packers) {
    ImageLayout sections_only = UpxLayout();
    sections_only.patches.clear();
    // Without the header text the sections still name UPX, but there is no version. For a packed
    // Visual C++ program the version stays that of UPX, and the inner toolchain shows in the name.
    Check({
        {"UPX's sections and header", BuildImage(UpxLayout()), "UPX 3.96", "3.96",
         "UPX header 3.96 at 0x3E5"},
        {"UPX around Visual C++", WithRich(UpxLayout(), 14, 38, {{0x01020000u | 33135, 1}}),
         "UPX 3.96, packing Microsoft Visual C++", "3.96", "sections UPX0, UPX1"},
        {"UPX's sections alone", BuildImage(sections_only), "UPX", "", "sections UPX0, UPX1"},
    });
}

// An overlay after the data: `bytes` at its start, or as the file's end.
std::string WithOverlay(const std::string& bytes) { return BuildImage(DataImage()) + bytes; }

TEST(ToolchainTest, Overlay) {
    // With its 100 bytes of filler this is 120 bytes long. The header is found at 1400h, or at
    // 1800h after 1024 zeros, which are two blocks of 512; after 3 zeros it is off a block and the
    // fact just gives the overlay's 123 bytes.
    const std::string nsis =
        std::string("\x00\x00\x00\x00\xEF\xBE\xAD\xDENullsoftInst", 20) + std::string(100, 'x');
    const std::string nsis_later = std::string(1024, '\0') + nsis;
    // 300 bytes come first, so the cookie is found inside the overlay, at 1400h + 12Ch = 152Ch,
    // and not at its start.
    const std::string cookie =
        std::string(300, 'a') + std::string("MEI\x0C\x0B\x0A\x0B\x0E", 8) + std::string(80, 'b');
    const std::string image_length = std::to_string(BuildImage(DataImage()).size());
    Check({
        {"NSIS", WithOverlay(nsis), "NSIS", "", "overlay: Nullsoft installer header at 0x1400"},
        {"NSIS two blocks on", WithOverlay(nsis_later), "NSIS", "", "Nullsoft installer header at 0x1800"},
        {"NSIS not on a block", WithOverlay(std::string(3, '\0') + nsis), "", "",
         "overlay of 123 bytes at 0x1400"},
        {"7-Zip", WithOverlay(std::string("7z\xBC\xAF\x27\x1C\x00\x04", 8)), "7-Zip self-extractor", "",
         "overlay: 7-Zip archive at 0x1400"},
        {"7-Zip's mark cut at the last byte", WithOverlay(std::string("7z\xBC\xAF\x27", 5)), "", "",
         "overlay of 5 bytes at 0x1400"},
        {"one byte of overlay", WithOverlay("7"), "", "", "overlay of 1 bytes at 0x1400"},
        {"Inno Setup's data", WithOverlay("Inno Setup Setup Data (6.2.2)"), "Inno Setup", "",
         "overlay: Inno Setup data at 0x1400"},
        {"PyInstaller's cookie", WithOverlay(cookie), "PyInstaller", "",
         "PyInstaller archive cookie at 0x152C"},
    });
}

}  // namespace
}  // namespace vexa
