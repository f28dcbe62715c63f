// vexa-scan against vexa: every case folder holds image.exe and maybe a
// VEXA.SIG; vexa reports on the image there, vexa-scan writes its JSON
// record and its text line there, and the report rebuilt from the record
// must equal vexa's output byte for byte, as must the name on the text line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "e2e_images.h"
#include "json_value.h"
#include "output/format.h"
#include "pe_builder.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

namespace fs = std::filesystem;

// Builds case folders, runs both programs in them and compares what they print. ImageCases and
// SignatureCases make the bytes in memory, WriteCase puts them on disk, and CompareCase runs the
// tools and hands the parsed record to ReportOfRecord, whose text must equal the real report.
// CompareExplanationAndSelection then runs the scanner again on the same folder, so the files must
// stay unchanged until it returns. The sparse cases write their own folders, and the tree test
// skips CompareCase to check many records from a single run.
std::string ReportTool() {
    std::string path = VEXA_REPORT_TOOL;
#ifdef _WIN32
    for (char& ch : path) {
        if (ch == '/') ch = '\\';
    }
#endif
    return path;
}

// The cast keeps the low 32 bits of the JSON number, so 4294967295 prints as the header value
// FFFFFFFFh. Width 0 is used for values within a sentence and 8 for the columns of the section
// table.
std::string Hex(std::int64_t value, std::int16_t width) {
    return vexa::HexField(static_cast<std::uint32_t>(value), width);
}

// The report that vexa prints for the file the record describes.
std::string ReportOfRecord(const JsonValue& r) {
    std::string out = "\r\nVexa - Quorvel v1.40b\r\n\r\n";
    // A failed image has only the banner and its status message in the report, so the function
    // returns before it reads fields that describe a valid image.
    if (r["status"].text != "ok") return out + r["status"].text + "\r\n";
    out +=
        "Binary type: " + r["binary_type"].text + " - Target machine: " + r["machine_name"].text + "\r\n\r\n";
    out += "Alignment: Section " + Hex(r["section_alignment"].number, 0) + " - File " +
           Hex(r["file_alignment"].number, 0) + " - Base of code " + Hex(r["base_of_code"].number, 0) +
           "\r\n\r\n";
    out += "Data directories            Size\r\n";
    for (const JsonValue& d : r["directories"].items) {
        out += vexa::DecimalField(static_cast<std::uint64_t>(d["index"].number), 2) + " " +
               vexa::PadField(d["name"].text, 20) + " " +
               vexa::DecimalField(static_cast<std::uint64_t>(d["size"].number), 8);
        // Entry 14 gets a line end with its mark and then the common one below, which leaves a
        // blank line after it. Other entries get a single line end.
        if (d["index"].number == 14) out += " (.NET!?)\r\n";
        out += "\r\n";
    }
    out += "\r\nSection   V.Offset   V.Size   R.Offset   R.Size\r\n";
    const std::vector<JsonValue>& sections = r["sections"].items;
    const std::vector<JsonValue>& overlaps = r["overlaps"].items;
    // Cursor into the overlap list, which must be in section order. With overlaps at sections 1,
    // 3, 2 the cursor passes the first two and then stays on the third, because section 2 is
    // already behind; the count check after the loop reports it.
    std::size_t next_overlap = 0;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const JsonValue& s = sections[i];
        std::string name = s["name"].text;
        // The text form cannot carry bytes that are not valid UTF-8, so the hex twin, when
        // present, replaces it: "FF016E" gives the three bytes FF 01 6E.
        if (s.Has("name_hex")) {
            name.clear();
            const std::string& hex = s["name_hex"].text;
            for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
                name += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        }
        // The name column is eight bytes filled up with NUL, so ".text" gets three of them. The
        // length is checked first because resize would silently cut a longer name.
        EXPECT_LE(name.size(), 8u);
        name.resize(8, '\0');
        out += name + " " + Hex(s["virtual_address"].number, 8) + Hex(s["virtual_size"].number, 8) + "  " +
               Hex(s["raw_offset"].number, 8) + Hex(s["raw_size"].number, 8);
        // A loop and not a single test, since one section may have both a real and a virtual
        // overlap with the section before it.
        while (next_overlap < overlaps.size() &&
               static_cast<std::size_t>(overlaps[next_overlap]["section"].number) == i) {
            const JsonValue& o = overlaps[next_overlap++];
            out += std::string("\r\n* ") + (o["kind"].text == "real" ? "Real" : "Virtual") +
                   " address overlap with previous section by" + vexa::DecimalText(o["bytes"].number) +
                   " bytes!";
        }
        out += "\r\n";
    }
    EXPECT_EQ(next_overlap, overlaps.size()) << "an overlap under no section, or out of order";
    out += "\r\nEntry Point RVA: " + Hex(r["entry_rva"].number, 0) + "\r\nCode dump      : ";
    const std::string& dump = r["code_dump"].text;
    EXPECT_EQ(dump.size(), 64u);
    for (std::size_t k = 0; k + 1 < dump.size(); k += 2) {
        // The dump is 32 bytes as 64 hex digits. k counts digits, so 32 is reached after sixteen
        // bytes, where the second row starts.
        if (k == 32) out += "\r\n                 ";
        out += dump.substr(k, 2) + " ";
    }
    out += "\r\nComp/Enc/Pack  : ";
    // The kind decides, not the text: a signature line may itself be named "Unknow!" or have an
    // empty name, and both are still matches. Only null stands for no match.
    if (r["signature"].kind == JsonValue::Kind::String) {
        if (r.Has("signature_hex")) {
            const std::string& hex = r["signature_hex"].text;
            for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
                out += static_cast<char>(std::stoi(hex.substr(k, 2), nullptr, 16));
        } else {
            out += r["signature"].text;
        }
    } else {
        EXPECT_EQ(r["signature"].kind, JsonValue::Kind::Null);
        out += "Unknow!";
    }
    return out + "\r\n";
}

// vexa and vexa-scan on one case folder.
// The name of line `number` of a signature file, cut as the report cuts
// lines (CR, CR LF; 1Ah ends the data) and names (to the first comma,
// spaces trimmed).
std::string NameOfLine(const std::string& file, std::int64_t number) {
    // Without a 1Ah byte, find returns npos and substr keeps the whole file.
    const std::string data = file.substr(0, file.find('\x1A'));
    std::size_t start = 0;
    for (std::int64_t k = 1; k < number && start <= data.size(); ++k) {
        const std::size_t cr = data.find('\r', start);
        if (cr == std::string::npos) return "";
        start = cr + 1 + (cr + 1 < data.size() && data[cr + 1] == '\n' ? 1 : 0);
    }
    // start is at most data.size() here, so substr cannot throw. On a last line without a CR, npos
    // minus start is still long enough to take all that remains.
    std::string line = data.substr(start, data.find('\r', start) - start);
    line = line.substr(0, line.find(','));
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

// --explain names the very line whose name the record has, and --only
// keeps a record exactly when its verdict is among those asked for.
void CompareExplanationAndSelection(const std::string& folder, const JsonValue& record) {
    const ToolRun run = RunTool({"--json", "--quiet", "--explain", "image.exe"}, folder);
    const JsonValue explained = ParseJson(run.out);
    ASSERT_EQ(explained.kind, JsonValue::Kind::Object) << run.out;
    const bool image = record["status"].text == "ok";
    const bool named = image && record["signature"].kind == JsonValue::Kind::String;
    // The first record was made without --explain, so this also shows that asking for the
    // explanation does not change the name found.
    EXPECT_EQ(explained["signature"].text, record["signature"].text);
    if (named) {
        // Binary mode keeps CR LF as two bytes on systems that translate text files; NameOfLine
        // needs the line ends as they are on disk.
        std::ifstream in(fs::path(folder) / "VEXA.SIG", std::ios::binary);
        const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const JsonValue& why = explained["explain"];
        ASSERT_EQ(why.kind, JsonValue::Kind::Object) << run.out;
        const std::string name = NameOfLine(file, why["line"].number);
        // A name that is not UTF-8 is compared by its bytes, its _hex twin.
        const JsonValue& hex = record["signature_hex"];
        if (hex.kind == JsonValue::Kind::String) {
            std::string bytes;
            // Without the cast to unsigned char, a byte such as E9h could be sign-extended where
            // char is signed, and would no longer be the two digits "E9".
            for (const char ch : name) bytes += vexa::HexText(static_cast<unsigned char>(ch), 2);
            EXPECT_EQ(bytes, hex.text);
        } else {
            EXPECT_EQ(name, record["signature"].text);
        }
        EXPECT_GT(why["score"].number, 0);
        // The next best line may score the same as the chosen one, so a tie passes. When there is
        // no such object, nothing is compared.
        if (why["next"].kind == JsonValue::Kind::Object) {
            EXPECT_LE(why["next"]["score"].number, why["score"].number);
        }
    } else if (image) {
        EXPECT_EQ(explained["explain"].kind, JsonValue::Kind::Null) << run.out;
    }
    // The expected verdict comes from the first record, not from the explained one. Since named
    // implies image, exactly one of the first three rows holds for a record; "unreadable" must
    // select nothing, because the image in a case folder can be read.
    const struct {
        const char* verdict;
        bool holds;
    } verdicts[] = {
        {"named", named},
        {"unknown", image && !named},
        {"not-pe", !image},
        {"unreadable", false},
    };
    for (const auto& v : verdicts) {
        const ToolRun only = RunTool({"--quiet", "--only", v.verdict, "image.exe"}, folder);
        // A selection that leaves out the file still exits with 0; only the empty output shows
        // that nothing matched.
        EXPECT_EQ(only.status, 0) << v.verdict << ": " << only.err;
        EXPECT_EQ(only.out.empty(), !v.holds) << v.verdict << ": " << only.out << only.err;
    }
}

// The folder must already hold image.exe, while VEXA.SIG is optional. A failed ASSERT returns from
// this function alone, so the loops that call it go on with the next case. The kind of the record
// is checked before its fields are used or passed on.
void CompareCase(const std::string& folder) {
    SCOPED_TRACE(folder);
    const ToolRun report = RunProgram(ReportTool(), {"image.exe"}, folder);
    const ToolRun json = RunTool({"--json", "--quiet", "image.exe"}, folder);
    const ToolRun text = RunTool({"--quiet", "image.exe"}, folder);
    ASSERT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(text.status, 0) << text.err;
    const JsonValue record = ParseJson(json.out);
    ASSERT_EQ(record.kind, JsonValue::Kind::Object) << json.out;
    EXPECT_EQ(record["path"].text, "image.exe");
    EXPECT_EQ(record["size"].number,
              static_cast<std::int64_t>(fs::file_size(fs::path(folder) / "image.exe")));
    EXPECT_EQ(ReportOfRecord(record), report.out);
    // The text line carries the report's last line, or its failure message.
    std::string last = report.out.substr(0, report.out.size() - 2);
    // The report's closing CR LF is already cut off, so the last one left in the string stands
    // just before the final line.
    last = last.substr(last.rfind("\r\n") + 2);
    // The prefix is 17 characters long. A failure message does not start with it and is kept
    // whole.
    if (last.rfind("Comp/Enc/Pack  : ", 0) == 0) last = last.substr(17);
    std::string shown;
    for (const char ch : last) {
        const unsigned char byte = static_cast<unsigned char>(ch);
        // Mirrors the escapes of the text format: a name holding 01h and E9h shows \x01 for the
        // first, and the second byte unchanged.
        shown += byte < 0x20 || byte == 0x7F ? "\\x" + vexa::HexText(byte, 2) : std::string(1, ch);
    }
    EXPECT_EQ(text.out, "image.exe: " + shown + "\n");
    CompareExplanationAndSelection(folder, record);
}

// has_signatures tells a folder without a signature file from one whose file is empty; when it is
// false, signatures is ignored. The name only labels failures.
struct Case {
    std::string name;
    std::string image;
    bool has_signatures = false;
    std::string signatures;
};

std::string Layout(const ImageLayout& layout) { return BuildImage(layout); }

// Used by two tests. The tree test takes only the image bytes and puts one signature file of its
// own over all of them, so a signature text given here counts only in the folder-by-folder test.
std::vector<Case> ImageCases() {
    std::vector<Case> cases;
    const std::string console = ConsoleImage();
    cases.push_back({"console", console, true, ConsoleSignatures()});
    cases.push_back({"console without signatures", console, false, ""});
    cases.push_back({"empty file", "", true, ConsoleSignatures()});
    cases.push_back({"MZ only", "MZ", false, ""});
    cases.push_back({"not an EXE", std::string(200, 'x'), false, ""});
    cases.push_back({"not a PE", "MZ" + std::string(200, '\0'), false, ""});
    cases.push_back({"x86 entry", EntryCodeImage(0x14C, "55 8B EC 6A FF", false), true, "A, 55 8B EC\r\n"});
    cases.push_back({"x64 entry", EntryCodeImage(0x8664, "48 83 EC 28", true), true, "X64, 48 83\r\n"});
    cases.push_back({"arm64 entry", EntryCodeImage(0xAA64, "FD 7B BF A9", true), false, ""});
    cases.push_back({"unknown machine", EntryCodeImage(0x1234, "90", false), false, ""});

    ImageLayout dirs;
    // Sizes on both sides of 2^31, and the largest 32-bit value, would show a difference in sign
    // handling between the tools. The 72 is entry 14, counted from 0, so the report adds its .NET
    // mark.
    dirs.DirectorySizes = {0x7FFFFFFF, 0x80000000u, 1, 0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0, 0, 0, 0, 72, 9};
    dirs.Subsystem = 2;
    dirs.sections = {{".text", 0x100, 0x1000, 0x200, 0x400}};
    cases.push_back({"directories, .NET", Layout(dirs), false, ""});

    ImageLayout overlap;
    // The numbers are virtual size, virtual address, raw size and raw offset. The first section
    // covers 1000h to 3000h in memory and 400h to A00h in the file, while the second starts at
    // 1800h and 500h, so both ranges overlap, and the entry point 1810h lies in both. The other
    // names hold a byte that is not UTF-8, and eight characters that leave no room for a NUL.
    overlap.sections = {{".text", 0x2000, 0x1000, 0x600, 0x400},
                        {".data", 0x100, 0x1800, 0x200, 0x500},
                        {"\xff\x01n\0me", 0x100, 0x1000, 0, 0},
                        {"12345678", 0x100, 0x4000, 0x200, 0x800}};
    overlap.AddressOfEntryPoint = 0x1810;
    cases.push_back({"overlaps and odd names", Layout(overlap), true, "Z, ?? ??\r\n"});

    ImageLayout high;
    high.AddressOfEntryPoint = 0xFFFFFFFF;
    // Sums of these fields do not fit in 32 bits: raw offset FFFFFF00h plus raw size FFFFFFFFh is
    // 1FFFFFEFFh. The file itself is only 400h bytes long.
    high.sections = {{".text", 0xFFFFF000u, 0, 0xFFFFFFFFu, 0xFFFFFF00u}, {".b", 0x10, 0x20, 0x30, 0x40}};
    high.file_length = 0x400;
    cases.push_back({"high values", Layout(high), false, ""});

    ImageLayout cut;
    cut.NumberOfSections = 40;
    // The section table starts at 80h + 24 + 224 = 376. Three headers of 40 bytes and 7 bytes more
    // end the file at 503, inside the fourth of the forty headers announced.
    cut.file_length = 0x80 + 24 + 224 + 40 * 3 + 7;
    cases.push_back({"cut section table", Layout(cut), false, ""});

    ImageLayout nowhere;
    nowhere.AddressOfEntryPoint = 0x90000;
    nowhere.sections = {{".text", 0x100, 0x1000, 0x200, 0x400}};
    cases.push_back({"entry in no section", Layout(nowhere), false, ""});

    // The section table follows the optional header, so this size moves the place where it is
    // looked for: 0 puts it right after the file header, 60h after the fixed PE32 fields with no
    // directories, and FFFFh far beyond.
    for (const std::uint16_t optional : {std::uint16_t{0}, std::uint16_t{0x60}, std::uint16_t{0xFFFF}}) {
        ImageLayout odd;
        odd.SizeOfOptionalHeader = optional;
        odd.sections = {{".text", 0x100, 0x1000, 0x200, 0x200}};
        cases.push_back({"optional header " + std::to_string(optional), Layout(odd), false, ""});
    }

    ImageLayout far;
    // Stored in 32 bits this is FFFFFFF8h: before the start of the file when read as signed, near
    // 4 GB when read as unsigned.
    far.e_lfanew = -8;
    cases.push_back({"negative e_lfanew", Layout(far), false, ""});

    ImageLayout wide;
    wide.Machine = 0x8664;
    // A PE32+ optional header with sixteen directories takes 240 bytes, against 224 for PE32.
    wide.SizeOfOptionalHeader = 240;
    wide.sections = {{".text", 0x200, 0x1000, 0x200, 0x400}};
    cases.push_back({"PE32+", BuildImage64(wide, 0x1000), false, ""});

    ImageLayout many;
    // The largest count the 16-bit field can hold. The file length leaves room for the full table
    // and 100 bytes after it.
    many.NumberOfSections = 65535;
    many.AddressOfEntryPoint = 0x10;
    many.file_length = 0x80 + 24 + 224 + 40 * 65535 + 100;
    std::string image = BuildImage(many);
    for (std::int64_t i = 0; i < 65535; ++i) {
        // Offsets 12 and 8 in a section header are the virtual address and virtual size. Sections
        // start 1000h apart but are 2000h long, so each one reaches into the next: the first
        // covers 1000h to 3000h, the second starts at 2000h. The last address, FFFF000h, still
        // fits in 32 bits.
        StoreU32(image, 0x80 + 24 + 224 + 40 * i + 12, static_cast<std::uint32_t>(0x1000 * (i + 1)));
        StoreU32(image, 0x80 + 24 + 224 + 40 * i + 8, 0x2000);
    }
    cases.push_back({"65,535 sections", image, false, ""});
    return cases;
}

// Signature files that test every rule of the reading, on the console image.
std::vector<Case> SignatureCases() {
    const std::string console = ConsoleImage();
    // The comment line and its CR LF take 65,532 bytes, so the next line has four characters
    // before the 64 KiB mark and the rest after it.
    std::string over_block(65530, '#');
    over_block += "\r\nAcross The Block, 55 8B EC 6A FF 68\r\n";
    std::string long_name(70000, 'N');
    std::string forty = "Forty,";
    for (int i = 0; i < 40; ++i) forty += " ??";
    // In these literals a hex escape takes every hex digit that follows, so the space after \x1A
    // is needed: without it the E and C would join the escape. The NUL case gives a length because
    // a plain literal would end at its first NUL.
    const std::pair<const char*, std::string> files[] = {
        {"LF line ends only", "A, 55\nB, 55 8B EC\n"},
        {"CR line ends only", "A, 55\rB, 55 8B EC\rC, 55 8B\r"},
        {"1Ah in the middle", "A, 55\r\nB, 55 8B\x1A EC\r\nC, 55 8B EC 6A\r\n"},
        {"more than 32 tokens", forty + "\r\nShort, 55 8B EC\r\n"},
        {"a name longer than 64 KiB", long_name + ", 55 8B EC\r\n"},
        {"a line across the first block", over_block},
        {"lower-case hex, tabs, stars", "a, 55 8b ec\r\nb, 55\t8B\r\nc, * ** ?? 6A\r\n"},
        {"a line named Unknow!", "Unknow!, 55\r\n"},
        {"an empty name", ", 55 8B EC\r\n"},
        {"no comma", "55 8B EC 6A\r\n"},
        {"comments and blanks", "#c\r\n   #c\r\n\r\n   \r\n\t#x, 55\r\n"},
        {"a name with control and high bytes", "N\x01\x7f\xff\xe9, 55 8B\r\n"},
        {"a UTF-8 name", "Caf\xc3\xa9 \xe2\x82\xac, 55 8B EC\r\n"},
        {"no line end at the end", "A, 55 8B EC 6A FF"},
        {"only NUL bytes", std::string(4096, '\0')},
    };
    std::vector<Case> cases;
    for (const auto& file : files) cases.push_back({file.first, console, true, file.second});
    return cases;
}

// Both streams are temporaries, closed at the end of their statement, so the files are complete
// before a tool opens them. Nothing old is removed: a case without signatures needs a fresh
// folder.
void WriteCase(const fs::path& folder, const Case& c) {
    fs::create_directories(folder);
    std::ofstream(folder / "image.exe", std::ios::binary) << c.image;
    if (c.has_signatures) std::ofstream(folder / "VEXA.SIG", std::ios::binary) << c.signatures;
}

TEST(DifferentialTest, ImagesOfTheImageBuilder) {
    TempDir dir;
    int k = 0;
    for (const Case& c : ImageCases()) {
        SCOPED_TRACE(c.name);
        // Case names contain spaces and commas, so folders are numbered and the name goes into the
        // trace.
        const fs::path folder = fs::path(dir.path) / std::to_string(k++);
        WriteCase(folder, c);
        CompareCase(folder.string());
    }
}

TEST(DifferentialTest, SignatureFileRules) {
    TempDir dir;
    int k = 0;
    for (const Case& c : SignatureCases()) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::path(dir.path) / std::to_string(k++);
        WriteCase(folder, c);
        CompareCase(folder.string());
    }
}

#ifndef _WIN32
// The hostile sparse images: positions near and past 2 GB, a 5 GB file.
TEST(DifferentialTest, SparseImagesPastTwoGigabytes) {
    TempDir dir;
    int k = 0;
    // The first offset is 34 bytes below 2^31, so a 32-byte dump from there ends at 7FFFFFFEh,
    // just under the limit. The second is past it, away from the bytes written at 7FFFFFDEh.
    for (const std::uint32_t raw : {0x7FFFFFDEu, 0x90000000u}) {
        ImageLayout layout;
        layout.sections = {{".text", 0x1000, 0x1000, 0x1000, raw}};
        layout.file_length = 0x400;
        const fs::path folder = fs::path(dir.path) / std::to_string(k++);
        fs::create_directories(folder);
        // The LL suffix matters: 5 << 30 does not fit in a 32-bit int.
        ASSERT_TRUE(WriteSparse((folder / "image.exe").string(), BuildImage(layout), 5LL << 30,
                                {{0x7FFFFFDE, HexBytes("C0 DE C0 DE")}}));
        std::ofstream(folder / "VEXA.SIG", std::ios::binary) << "Found, C0 DE\r\n";
        CompareCase(folder.string());
    }
    // The header record at e_lfanew 7FFFFF00h, with its byte past the end
    // and without it.
    ImageLayout layout;
    layout.AddressOfEntryPoint = 0;
    const std::string image = BuildImage(layout);
    std::string head = image.substr(0, 64);
    // Offset 60 of the DOS header holds e_lfanew. Only these first 64 bytes stay at the start of
    // the file; the PE headers, at 80h in the built image, are placed at the new position.
    StoreU32(head, 60, 0x7FFFFF00);
    // The headers are 24 + 224 = 248 bytes, so the second file ends exactly with them.
    for (const std::int64_t extra : {249, 248}) {
        const fs::path folder = fs::path(dir.path) / std::to_string(k++);
        fs::create_directories(folder);
        ASSERT_TRUE(WriteSparse((folder / "image.exe").string(), head, 0x7FFFFF00LL + extra,
                                {{0x7FFFFF00LL, image.substr(0x80, 248)}}));
        CompareCase(folder.string());
    }
}
#endif

#ifdef VEXA_MAKE_SEEDS
// The cases the platforms are compared on: the fuzzer's seeds and every
// kept fuzz regression, each with its own signature file.
TEST(DifferentialTest, FuzzSeedsAndRegressions) {
    TempDir dir;
    const std::string seeds = (fs::path(dir.path) / "seeds").string();
    const std::string split = (fs::path(dir.path) / "regressions").string();
    ASSERT_EQ(RunProgram(VEXA_MAKE_SEEDS, {"--cases", seeds}, dir.path).status, 0);
    ASSERT_EQ(RunProgram(VEXA_MAKE_SEEDS, {"--split", VEXA_FUZZ_REGRESSIONS, split}, dir.path).status, 0);
    std::size_t compared = 0;
    for (const std::string& root : {seeds, split}) {
        for (const auto& entry : fs::directory_iterator(root)) {
            // Entries without an image are passed over, so the count after the loops is needed:
            // with no usable folder the test would otherwise pass without comparing anything.
            if (!fs::exists(entry.path() / "image.exe")) continue;
            CompareCase(entry.path().string());
            ++compared;
        }
    }
    EXPECT_GT(compared, 0u);
}
#endif

// One run over a whole tree with many jobs: each record equals the report
// of its file, and the records come in sorted path order.
TEST(DifferentialTest, OneTreeWithManyJobs) {
    TempDir dir;
    const fs::path tree = fs::path(dir.path) / "tree";
    std::vector<Case> cases = ImageCases();
    std::vector<std::string> names;
    int k = 0;
    for (const Case& c : cases) {
        const std::string name = "sub" + std::to_string(k % 3) + "/image" + std::to_string(k) + ".exe";
        ++k;
        fs::create_directories((tree / name).parent_path());
        std::ofstream(tree / name, std::ios::binary) << c.image;
        names.push_back(name);
    }
    // It lies in the working directory both tools are started in, not in the tree, so the same
    // lines serve every image.
    std::ofstream(fs::path(dir.path) / "VEXA.SIG", std::ios::binary) << ConsoleSignatures() << "Any, ??\r\n";
    // Plain string order, not numeric: "sub0/image12.exe" comes before "sub0/image3.exe". From
    // here on names no longer run parallel to cases.
    std::sort(names.begin(), names.end());
    const ToolRun json = RunTool({"--json", "--jobs", "8", "tree"}, dir.path);
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> lines = JsonLines(json.out);
    // Must stop the test on a mismatch, since the loop uses the same index for lines and names.
    ASSERT_EQ(lines.size(), names.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const JsonValue record = ParseJson(lines[i]);
        EXPECT_EQ(record["path"].text, "tree/" + names[i]);
        const ToolRun report = RunProgram(ReportTool(), {"tree/" + names[i]}, dir.path);
        EXPECT_EQ(ReportOfRecord(record), report.out) << names[i];
    }
}

}  // namespace
}  // namespace vexa_test
