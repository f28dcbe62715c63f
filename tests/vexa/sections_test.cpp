#include <gtest/gtest.h>

#include "image/sections.h"
#include "pe_builder.h"
#include "temp_dir.h"

namespace vexa {
namespace {

using vexa_test::ImageLayout;
using vexa_test::TestSection;

SectionEntry Entry(std::uint32_t virtual_address, std::uint32_t raw_pointer) {
    SectionEntry e;
    for (std::size_t k = 0; k < 4; ++k) {
        e.bytes[12 + k] = static_cast<std::uint8_t>(virtual_address >> (8 * k));
        e.bytes[20 + k] = static_cast<std::uint8_t>(raw_pointer >> (8 * k));
    }
    return e;
}

TEST(FilePositionOfRvaTest, Table) {
    const SectionTable worked = {Entry(0x1000, 0x400), Entry(0x3000, 0x1200)};
    const SectionTable unordered = {Entry(0x3000, 0x100), Entry(0x1000, 0x200), Entry(0x2000, 0x300)};
    const SectionTable equal = {Entry(0x1000, 0x100), Entry(0x1000, 0x900)};
    const SectionTable high = {Entry(0x1000, 0xFFFFFF00u)};
    const SectionTable at_zero = {Entry(0, 0x10)};
    struct Row {
        const char* what;
        const SectionTable* table;
        std::uint32_t rva;
        std::uint32_t expected;
    };
    const SectionTable none;
    const Row rows[] = {
        {"worked 1234h", &worked, 0x1234, 0x635},
        {"worked 2FFFh maps through entry 1", &worked, 0x2FFF, 0x1200},
        {"worked FFFh, one below the section", &worked, 0xFFF, 0x400},
        {"worked FFEh, below every section", &worked, 0xFFE, 0},
        {"worked 0", &worked, 0, 0},
        {"far past the last section", &worked, 0x7FFFFFFF, 0x7FFFFFFF - 0x3000 + 0x1200 + 1},
        {"unordered: first entry is followed by a lower one", &unordered, 0x3500, 0x301 + 0x1500},
        {"unordered: middle entry", &unordered, 0x1500, 0x701},
        {"unordered: last matches above its own start", &unordered, 0x2100, 0x401},
        {"equal starts: the later entry wins", &equal, 0x1010, 0x911},
        {"wrap-around", &high, 0x1200, 0x101},
        {"entry point FFFFFFFFh gives address 0", &at_zero, 0xFFFFFFFFu, 0x10},
        {"entry point FFFFFFFFh and no section at 0", &worked, 0xFFFFFFFFu, 0},
        {"no sections", &none, 0x1000, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(FilePositionOfRva(*row.table, row.rva + 1u), row.expected);
    }
}

struct ReadResult {
    SectionTable table;
    std::int64_t position;
};

ReadResult Read(const std::string& bytes) {
    vexa_test::TempDir dir;
    InputFile image;
    EXPECT_TRUE(OpenImage(image, dir.Write("image.exe", bytes)));
    DosHeader dos;
    PeHeader pe;
    EXPECT_EQ(CheckImage(image, dos, pe), ImageCheck::ImageValid);
    ReadResult result{ReadSectionTable(image, dos, pe), image.position};
    return result;
}

TEST(ReadSectionTableTest, ReadsAtTheDeclaredOptionalHeaderSize) {
    for (const std::uint16_t optional :
         {std::uint16_t{0}, std::uint16_t{224}, std::uint16_t{240}, std::uint16_t{0xFFFF}}) {
        SCOPED_TRACE(optional);
        ImageLayout layout;
        layout.SizeOfOptionalHeader = optional;
        layout.sections = {{".text", 1, 0x1000, 2, 0x400}, {".data", 3, 0x2000, 4, 0x600}};
        const ReadResult r = Read(vexa_test::BuildImage(layout));
        ASSERT_EQ(r.table.size(), 2u);
        EXPECT_EQ(Name(r.table[1]), std::string(".data\0\0\0", 8));
        EXPECT_EQ(VirtualSize(r.table[1]), 3u);
        EXPECT_EQ(VirtualAddress(r.table[1]), 0x2000u);
        EXPECT_EQ(SizeOfRawData(r.table[1]), 4u);
        EXPECT_EQ(PointerToRawData(r.table[1]), 0x600u);
        const std::int64_t table = 0x80 + 24 + optional;
        const std::int64_t length = static_cast<std::int64_t>(vexa_test::BuildImage(layout).size());
        EXPECT_EQ(r.position, std::min<std::int64_t>(table + 80 + 1, length + 1));
    }
}

TEST(ReadSectionTableTest, LeavesThePositionOfEntryByEntryReading) {
    const std::int64_t table = 0x80 + 24 + 224;  // 0-based
    struct Row {
        const char* what;
        int count;
        std::int64_t length;
        std::int64_t position;
    };
    const Row rows[] = {
        {"no sections: just past the record", 0, 0x80 + 249 + 10, 0x80 + 249},
        {"whole table inside the file", 3, table + 200, table + 120 + 1},
        {"file ends inside the last entry", 3, table + 100, table + 100 + 1},
        {"file ends inside an earlier entry", 3, table + 50, table + 80 + 1},
        {"many entries, file ends early", 3000, table + 40 * 1500 + 7, table + 40 * 2999 + 1},
        {"many entries inside the file", 3000, table + 40 * 3000 + 1, table + 40 * 3000 + 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ImageLayout layout;
        layout.NumberOfSections = row.count;
        layout.file_length = row.length;
        std::string bytes = vexa_test::BuildImage(layout);
        for (int i = 0; i < row.count; ++i) {
            if (table + 40 * i + 16 <= row.length)
                vexa_test::StoreU32(bytes, table + 40 * i + 12, 0x1000u + static_cast<std::uint32_t>(i));
        }
        bytes.resize(static_cast<std::size_t>(row.length));
        const ReadResult r = Read(bytes);
        ASSERT_EQ(r.table.size(), static_cast<std::size_t>(row.count));
        EXPECT_EQ(r.position, row.position);
        for (int i = 0; i < row.count; ++i) {
            const bool inside = table + 40 * i + 16 <= row.length;
            ASSERT_EQ(VirtualAddress(r.table[static_cast<std::size_t>(i)]),
                      inside ? 0x1000u + static_cast<std::uint32_t>(i) : 0u)
                << i;
        }
    }
}

}  // namespace
}  // namespace vexa
