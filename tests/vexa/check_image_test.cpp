#include <gtest/gtest.h>

#include "image/headers.h"
#include "pe_builder.h"
#include "temp_dir.h"

namespace vexa {
namespace {

using vexa_test::ImageLayout;

ImageCheck Check(const std::string& bytes, DosHeader& dos, PeHeader& pe) {
    vexa_test::TempDir dir;
    InputFile image;
    EXPECT_TRUE(OpenImage(image, dir.Write("image.exe", bytes)));
    return CheckImage(image, dos, pe);
}

ImageCheck Check(const std::string& bytes) {
    DosHeader dos;
    PeHeader pe;
    return Check(bytes, dos, pe);
}

std::string WithLfanew(std::int64_t lfanew, std::int64_t length) {
    ImageLayout layout;
    layout.e_lfanew = lfanew;
    layout.file_length = length;
    return vexa_test::BuildImage(layout);
}

TEST(CheckImageTest, Boundaries) {
    struct Row {
        const char* what;
        std::string bytes;
        ImageCheck expected;
    };
    std::string mz63 = "MZ" + std::string(61, '\0');
    std::string zm = "ZM" + std::string(400, '\0');
    ImageLayout bad_signature;
    bad_signature.Signature = 0x01004550;  // "PE", 00h, 01h
    ImageLayout pe_lowercase;
    pe_lowercase.Signature = 0x00006550;
    ImageLayout negative;
    negative.e_lfanew = -4;
    negative.file_length = 1000;
    const Row rows[] = {
        {"empty", "", ImageCheck::ImageTooShort},
        {"63 bytes with MZ", mz63, ImageCheck::ImageTooShort},
        {"ZM", zm, ImageCheck::ImageNotExe},
        {"64 bytes with MZ", "MZ" + std::string(62, '\0'), ImageCheck::ImageNotPe},
        {"record ends at last byte", WithLfanew(64, 312), ImageCheck::ImageNotPe},
        {"one byte past the record", WithLfanew(64, 313), ImageCheck::ImageValid},
        {"e_lfanew 0", "MZ" + std::string(998, '\0'), ImageCheck::ImageNotPe},
        {"negative e_lfanew", vexa_test::BuildImage(negative), ImageCheck::ImageNotPe},
        {"huge e_lfanew",
         "MZ" + std::string(58, '\0') + std::string("\xFF\xFF\xFF\x7F", 4) + std::string(500, '\0'),
         ImageCheck::ImageNotPe},
        {"PE then 00h 01h", vexa_test::BuildImage(bad_signature), ImageCheck::ImageNotPe},
        {"Pe", vexa_test::BuildImage(pe_lowercase), ImageCheck::ImageNotPe},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Check(row.bytes), row.expected);
    }
}

TEST(CheckImageTest, FillsBothRecordsAndLeavesPositionPastTheRecord) {
    ImageLayout layout;
    layout.e_lfanew = 0x100;
    layout.AddressOfEntryPoint = 0x1240;
    layout.Machine = 0x8664;
    layout.DirectorySizes[15] = 9;
    vexa_test::TempDir dir;
    InputFile image;
    ASSERT_TRUE(OpenImage(image, dir.Write("image.exe", vexa_test::BuildImage(layout))));
    DosHeader dos;
    PeHeader pe;
    ASSERT_EQ(CheckImage(image, dos, pe), ImageCheck::ImageValid);
    EXPECT_EQ(e_magic(dos), 0x5A4D);
    EXPECT_EQ(e_lfanew(dos), 0x100);
    EXPECT_EQ(AddressOfEntryPoint(pe), 0x1240u);
    EXPECT_EQ(Machine(pe), 0x8664);
    EXPECT_EQ(Subsystem(pe), 3);
    EXPECT_EQ(SizeOfOptionalHeader(pe), 224);
    EXPECT_EQ(DataDirectorySize(pe, 15), 9u);
    EXPECT_EQ(image.position, 0x100 + 249);
}

}  // namespace
}  // namespace vexa
