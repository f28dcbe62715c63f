#include <gtest/gtest.h>

#include "capture.h"
#include "pe_builder.h"
#include "report/report.h"

namespace vexa {
namespace {

PeHeader HeaderWith(std::size_t offset, std::uint32_t value, int width) {
    PeHeader pe;
    for (int k = 0; k < width; ++k)
        pe.bytes[offset + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
    return pe;
}

void Store(PeHeader& pe, std::size_t offset, std::uint32_t value) {
    for (int k = 0; k < 4; ++k)
        pe.bytes[offset + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(value >> (8 * k));
}

std::string Captured(void (*write)(Output&, const PeHeader&), const PeHeader& pe) {
    return vexa_test::Captured([&](Output& out) { write(out, pe); });
}

TEST(HeaderSummaryTest, SubsystemNames) {
    struct Row {
        std::uint16_t value;
        const char* text;
    };
    const Row rows[] = {
        {1, "Native/Driver"}, {2, "Win32 GUI"}, {3, "Win32 Console"}, {5, "OS/2 Console"},
        {7, "Posix Console"}, {0, "Unknown?"},  {4, "Unknown?"},      {6, "Unknown?"},
        {9, "Unknown?"},      {10, "Unknown?"}, {0xFFFF, "Unknown?"},
    };
    for (const Row& row : rows) EXPECT_EQ(SubsystemName(row.value), row.text) << row.value;
}

TEST(HeaderSummaryTest, MachineNames) {
    struct Row {
        std::uint16_t value;
        const char* text;
    };
    const Row rows[] = {
        {0x014C, "Intel 386"},
        {0x0162, "MIPS R3000"},
        {0x0160, "MIPS R3000"},
        {0x0166, "MIPS R3000"},
        {0x0168, "MIPS R10000"},
        {0x0169, "MIPS WinCE v2"},
        {0x0184, "Alpha AXP"},
        {0x01F0, "PowerPC"},
        {0x01A2, "SH3"},
        {0x01A4, "SH3e"},
        {0x01A6, "SH4"},
        {0x01C0, "ARM"},
        {0x0B00, "IA-64"},
        {0x0200, "IA-64"},
        {0x8664, "x86-64?"},
        {0x0000, "Unknown? (0)"},
        {0x0123, "Unknown? (123)"},
        {0x8000, "Unknown? (8000)"},
        {0xFFFF, "Unknown? (FFFF)"},
        {0x0EBC, "Unknown? (EBC)"},
        {0xAA64, "Unknown? (AA64)"},
        {0x014D, "Unknown? (14D)"},
    };
    for (const Row& row : rows) EXPECT_EQ(MachineName(row.value), row.text) << row.value;
}

TEST(HeaderSummaryTest, TwoLinesEachFollowedByAnEmptyLine) {
    PeHeader pe = HeaderWith(92, 3, 2);
    Store(pe, 4, 0x014C);
    Store(pe, 56, 0x1000);
    Store(pe, 60, 0x200);
    Store(pe, 44, 0x1000);
    pe.bytes[92] = 3;
    pe.bytes[93] = 0;
    EXPECT_EQ(Captured(WriteHeaderSummary, pe),
              "Binary type: Win32 Console - Target machine: Intel 386\r\n\r\n"
              "Alignment: Section 1000h - File 200h - Base of code 1000h\r\n\r\n");
    PeHeader odd = HeaderWith(92, 9, 2);
    Store(odd, 56, 0x80000000u);
    EXPECT_EQ(Captured(WriteHeaderSummary, odd),
              "Binary type: Unknown? - Target machine: Unknown? (0)\r\n\r\n"
              "Alignment: Section 80000000h - File 0h - Base of code 0h\r\n\r\n");
}

TEST(DirectoryTableTest, Table) {
    const char* header = "Data directories            Size\r\n";
    struct Row {
        const char* what;
        std::vector<std::pair<int, std::uint32_t>> sizes;
        std::string expected;
    };
    const Row rows[] = {
        {"no entry", {}, std::string(header) + "\r\n"},
        {"index 0", {{0, 5}}, std::string(header) + " 0 Export Table                5\r\n\r\n"},
        {"index 14 alone",
         {{14, 72}},
         std::string(header) + "14 Runtime Header             72 (.NET!?)\r\n\r\n\r\n"},
        {"index 14 and 15",
         {{14, 72}, {15, 1}},
         std::string(header) +
             "14 Runtime Header             72 (.NET!?)\r\n\r\n15 Reserved!                   1\r\n\r\n"},
        {"signed sizes",
         {{1, 0x7FFFFFFF}, {2, 0x80000000u}, {3, 0xFFFFFFFFu}, {4, 100000000}, {5, 99999999}, {6, 9999999}},
         std::string(header) + " 1 Import Table         2147483647\r\n"
                               " 4 Certificate Table    100000000\r\n"
                               " 5 Base Reloc. Table    99999999\r\n"
                               " 6 Debug                 9999999\r\n\r\n"},
        {"documented example",
         {{1, 60}, {2, 10520}, {12, 336}, {14, 72}},
         std::string(header) + " 1 Import Table               60\r\n"
                               " 2 Resource Table          10520\r\n"
                               "12 Import Address Table      336\r\n"
                               "14 Runtime Header             72 (.NET!?)\r\n\r\n\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PeHeader pe;
        for (const auto& size : row.sizes)
            Store(pe, 124 + 8 * static_cast<std::size_t>(size.first), size.second);
        EXPECT_EQ(Captured(WriteDirectoryTable, pe), row.expected);
    }
}

TEST(DirectoryTableTest, NamesAreTwentyCharacters) {
    for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(DirectoryName(i).size(), 20u) << i;
    EXPECT_EQ(DirectoryName(12), "Import Address Table");
    EXPECT_EQ(DirectoryName(6), "Debug               ");
}

SectionEntry Section(const std::string& name, std::uint32_t va, std::uint32_t vs, std::uint32_t raw,
                     std::uint32_t rs) {
    SectionEntry e;
    for (std::size_t k = 0; k < 8 && k < name.size(); ++k) e.bytes[k] = static_cast<std::uint8_t>(name[k]);
    const std::uint32_t fields[4] = {vs, va, rs, raw};
    for (int f = 0; f < 4; ++f) {
        for (int k = 0; k < 4; ++k)
            e.bytes[8 + 4 * static_cast<std::size_t>(f) + static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>(fields[f] >> (8 * k));
    }
    return e;
}

std::string Listing(const SectionTable& table) {
    return vexa_test::Captured([&](Output& out) { WriteSectionListing(out, table); });
}

const char kTitle[] = "Section   V.Offset   V.Size   R.Offset   R.Size\r\n";

TEST(SectionListingTest, RowsAndWarnings) {
    const std::string z3("\0\0\0", 3), z4("\0\0\0\0", 4);
    struct Row {
        const char* what;
        SectionTable table;
        std::string expected;
    };
    const Row rows[] = {
        {"no sections", {}, kTitle},
        {"documented example",
         {Section(".text", 0x1000, 0x5A3C, 0x400, 0x5C00), Section(".data", 0x6000, 0x1200, 0x6000, 0x1000),
          Section(".bss", 0x8000, 0x800, 0, 0)},
         kTitle + (".text" + z3 + "     1000h    5A3Ch       400h    5C00h\r\n") +
             (".data" + z3 + "     6000h    1200h      6000h    1000h\r\n") +
             "* Virtual address overlap with previous section by 2620 bytes!\r\n" +
             (".bss" + z4 + "     8000h     800h         0h       0h\r\n") +
             "* Real address overlap with previous section by 28672 bytes!\r\n"},
        {"8-byte name, high bytes, first row never warns",
         {Section("ABCDEFGH", 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu)},
         kTitle + std::string("ABCDEFGH FFFFFFFFhFFFFFFFFh  FFFFFFFFhFFFFFFFFh\r\n")},
        {"name bytes 80h to FFh and a line feed",
         {Section("\x80\xFF\n.x", 0, 0, 0, 0)},
         kTitle + std::string("\x80\xFF\n.x") + z3 + "        0h       0h         0h       0h\r\n"},
        {"both warnings under one row, equal start gives none, one byte less gives 1",
         {Section("a", 0x1000, 0x1000, 0x400, 0x400), Section("b", 0x1FFF, 0x10, 0x800, 0x10),
          Section("c", 0x1000, 0x10, 0x100, 0x10)},
         kTitle + ("a" + std::string(7, '\0') + "     1000h    1000h       400h     400h\r\n") +
             ("b" + std::string(7, '\0') + "     1FFFh      10h       800h      10h\r\n") +
             "* Virtual address overlap with previous section by 1 bytes!\r\n" +
             ("c" + std::string(7, '\0') + "     1000h      10h       100h      10h\r\n") +
             "* Virtual address overlap with previous section by 4111 bytes!\r\n"
             "* Real address overlap with previous section by 1808 bytes!\r\n"},
        {"negative previous end gives no warning; a wrapped end does",
         {Section("n", 0x7FFFFFFF, 1, 0x7FFFFFFF, 1), Section("w", 0x10, 0, 0x10, 0),
          Section("x", 0x2000, 0xFFFFF000u, 0, 0), Section("y", 0x800, 0, 0, 0)},
         kTitle + ("n" + std::string(7, '\0') + " 7FFFFFFFh       1h  7FFFFFFFh       1h\r\n") +
             ("w" + std::string(7, '\0') + "       10h       0h        10h       0h\r\n") +
             ("x" + std::string(7, '\0') + "     2000hFFFFF000h         0h       0h\r\n") +
             "* Real address overlap with previous section by 16 bytes!\r\n" +
             ("y" + std::string(7, '\0') + "      800h       0h         0h       0h\r\n") +
             "* Virtual address overlap with previous section by 2048 bytes!\r\n"},
        {"only the entry just before counts",
         {Section("big", 0x1000, 0x9000, 0, 0), Section("small", 0xA000, 0x10, 0, 0),
          Section("inside", 0xA010, 0x10, 0, 0)},
         kTitle + ("big" + std::string(5, '\0') + "     1000h    9000h         0h       0h\r\n") +
             ("small" + z3 + "     A000h      10h         0h       0h\r\n") +
             ("inside" + std::string(2, '\0') + "     A010h      10h         0h       0h\r\n")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Listing(row.table), row.expected);
    }
}

TEST(SectionListingTest, LargestPositiveOverlap) {
    // A previous end of 7FFFFFFFh against a start of 0 is the widest warning.
    const SectionTable table = {Section("a", 0, 0x7FFFFFFF, 0, 0), Section("b", 0, 0, 0, 0)};
    EXPECT_NE(Listing(table).find("* Virtual address overlap with previous section by 2147483647 bytes!\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vexa
