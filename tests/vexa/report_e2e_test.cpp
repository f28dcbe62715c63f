// Complete reports, compared byte for byte.
#include <gtest/gtest.h>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

TEST(ReportTest, DocumentedCompleteRun) {
    TempDir dir;
    const std::string image = ConsoleImage();
    ASSERT_EQ(image.size(), 11264u);
    dir.Write("console.exe", image);
    dir.Write("VEXA.SIG", ConsoleSignatures());
    const ToolRun run = RunTool({"console.exe"}, dir.path);
    EXPECT_EQ(run.out, ConsoleReport());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

TEST(ReportTest, MissingSignatureFileGivesUnknow) {
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    const ToolRun run = RunTool({"console.exe"}, dir.path);
    std::string expected = ConsoleReport();
    expected.replace(expected.rfind("Example Compiler 6"), 18, "Unknow!");
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.status, 0);
}

TEST(ReportTest, ImageOf64BitsIsReadWithThe32BitLayout) {
    ImageLayout layout;
    layout.Machine = 0x8664;
    layout.SizeOfOptionalHeader = 240;
    layout.Subsystem = 2;
    layout.SectionAlignment = 0x1000;
    layout.FileAlignment = 0x200;
    layout.BaseOfCode = 0x1000;
    layout.AddressOfEntryPoint = 0x1010;
    layout.DirectorySizes[1] = 0x3C;   // its import table, shown at index 3
    layout.DirectorySizes[12] = 0x90;  // its IAT, shown at index 14 with the marker
    layout.DirectorySizes[14] = 0x48;  // its runtime header, past the record: not shown
    layout.sections = {{".text", 0x200, 0x1000, 0x200, 0x400}};
    layout.patches = {{0x410, HexBytes("48 83 EC 28 E8")}};
    TempDir dir;
    dir.Write("wide.exe", BuildImage64(layout, 0x1000));
    dir.Write("VEXA.SIG", "Wide, 48 83 EC 28 E8\r\n");
    const ToolRun run = RunTool({"wide.exe"}, dir.path);
    const std::string expected = Banner() +
                                 "Binary type: Win32 GUI - Target machine: x86-64?\r\n\r\n"
                                 "Alignment: Section 1000h - File 200h - Base of code 1000h\r\n\r\n"
                                 "Data directories            Size\r\n"
                                 " 1 Import Table               16\r\n"
                                 " 3 Exception Table            60\r\n"
                                 "14 Runtime Header            144 (.NET!?)\r\n\r\n"
                                 "\r\n"
                                 "Section   V.Offset   V.Size   R.Offset   R.Size\r\n" +
                                 std::string(".text\0\0\0", 8) +
                                 "     1000h     200h       400h     200h\r\n"
                                 "\r\n"
                                 "Entry Point RVA: 1010h\r\n"
                                 "Code dump      : 48 83 EC 28 E8 00 00 00 00 00 00 00 00 00 00 00 \r\n"
                                 "                 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 \r\n"
                                 "Comp/Enc/Pack  : Wide\r\n";
    EXPECT_EQ(run.out, expected);
    EXPECT_EQ(run.status, 0);
}

std::string DumpLines(const std::string& first, const std::string& second) {
    return "Code dump      : " + first + "\r\n                 " + second + "\r\n";
}

std::string Counting(int from) {
    std::string text;
    static const char digits[] = "0123456789ABCDEF";
    for (int k = 0; k < 16; ++k) {
        const int v = (from + k) & 0xFF;
        text += digits[v >> 4];
        text += digits[v & 15];
        text += ' ';
    }
    return text;
}

TEST(ReportTest, EntryPointDumpCases) {
    // The file holds byte (offset & FFh) at every offset from 200h on, and
    // AA BB CC DD right after the one-entry section table, so a dump shows
    // where it was read.
    const std::int64_t table_end = 0x80 + 24 + 224 + 40;  // 0-based
    std::string filler;
    for (int offset = 0x200; offset < 0x1000; ++offset) filler += static_cast<char>(offset & 0xFF);
    std::string zeros;
    for (int k = 0; k < 16; ++k) zeros += "00 ";
    const std::string after_table = "AA BB CC DD " + zeros.substr(12);
    struct Row {
        const char* what;
        std::uint32_t entry;
        std::uint32_t raw;
        const char* entry_line;
        std::string dump;
    };
    const Row rows[] = {
        {"inside the section", 0x1010, 0x400, "1010h", DumpLines(Counting(0x10), Counting(0x20))},
        {"one below the section", 0xFFF, 0x400, "FFFh", DumpLines(Counting(0xFF), Counting(0x0F))},
        {"entry point 0, in no section", 0, 0x400, "0h", DumpLines(after_table, zeros)},
        {"inside the headers, in no section", 0x100, 0x400, "100h", DumpLines(after_table, zeros)},
        {"within 32 bytes of the end", 0x1BF0, 0x400, "1BF0h", DumpLines(Counting(0xF0), zeros)},
        {"past the end of the file", 0x5000, 0x400, "5000h", DumpLines(zeros, zeros)},
        {"mapped at 80000000h: refused", 0xFFF, 0x80000000u, "FFFh", DumpLines(after_table, zeros)},
        {"mapped at FFFFFFFFh: refused", 0x1FFE, 0xFFFFF000u, "1FFEh", DumpLines(after_table, zeros)},
        {"mapped just below 80000000h: read past the end", 0x1000, 0x7FFFFFFE, "1000h",
         DumpLines(zeros, zeros)},
        {"entry point FFFFFFFFh, in no section", 0xFFFFFFFFu, 0x400, "FFFFFFFFh",
         DumpLines(after_table, zeros)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ImageLayout layout;
        layout.AddressOfEntryPoint = row.entry;
        layout.sections = {{".text", 0x1000, 0x1000, 0x1000, row.raw}};
        layout.file_length = 0x1000;
        layout.patches = {{0x200, filler}, {table_end, HexBytes("AA BB CC DD")}};
        TempDir dir;
        dir.Write("ep.exe", BuildImage(layout));
        const ToolRun run = RunTool({"ep.exe"}, dir.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(EntryPointTail(run.out), std::string("Entry Point RVA: ") + row.entry_line + "\r\n" +
                                               row.dump + "Comp/Enc/Pack  : Unknow!\r\n");
    }
}

TEST(ReportTest, RefusedPositionWithSeveralSectionsAndWithNone) {
    const std::int64_t after_table = 0x80 + 24 + 224 + 40 * 2;
    ImageLayout layout;
    layout.AddressOfEntryPoint = 0x10;  // below every section
    layout.sections = {{".a", 0x100, 0x1000, 0x100, 0x400}, {".b", 0x100, 0x2000, 0x100, 0x500}};
    layout.patches = {{after_table, HexBytes("AA BB CC DD")}};
    layout.file_length = after_table + 20;
    TempDir dir;
    dir.Write("low.exe", BuildImage(layout));
    const ToolRun run = RunTool({"low.exe"}, dir.path);
    EXPECT_NE(
        run.out.find(
            "Entry Point RVA: 10h\r\nCode dump      : AA BB CC DD 00 00 00 00 00 00 00 00 00 00 00 00 \r\n"),
        std::string::npos);

    // With no sections the read continues just past the header record.
    ImageLayout bare;
    bare.AddressOfEntryPoint = 0;
    bare.patches = {{0x80 + 248, HexBytes("11 22 33")}};
    bare.file_length = 0x80 + 248 + 40;
    dir.Write("bare.exe", BuildImage(bare));
    const ToolRun bare_run = RunTool({"bare.exe"}, dir.path);
    EXPECT_NE(
        bare_run.out.find("Section   V.Offset   V.Size   R.Offset   R.Size\r\n\r\nEntry Point RVA: 0h\r\n"
                          "Code dump      : 11 22 33 00"),
        std::string::npos);
    EXPECT_EQ(bare_run.status, 0);
}

}  // namespace
}  // namespace vexa_test
