#include <gtest/gtest.h>

#include "pe_builder.h"

namespace vexa_test {
namespace {

std::uint32_t U32At(const std::string& b, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t k = 4; k-- > 0;) value = (value << 8) | static_cast<std::uint8_t>(b[at + k]);
    return value;
}

TEST(PeBuilderTest, LaysOutFieldsLittleEndian) {
    ImageLayout layout;
    layout.AddressOfEntryPoint = 0x11223344;
    layout.DirectorySizes[14] = 72;
    layout.sections.push_back({".text", 0x100, 0x1000, 0x200, 0x400});
    const std::string image = BuildImage(layout);
    EXPECT_EQ(image.substr(0, 2), "MZ");
    EXPECT_EQ(U32At(image, 60), 0x80u);
    EXPECT_EQ(image.substr(0x80, 4), std::string("PE\0\0", 4));
    EXPECT_EQ(static_cast<std::uint8_t>(image[0x80 + 40]), 0x44);
    EXPECT_EQ(static_cast<std::uint8_t>(image[0x80 + 43]), 0x11);
    EXPECT_EQ(U32At(image, 0x80 + 124 + 8 * 14), 72u);
    const std::size_t table = 0x80 + 24 + 224;
    EXPECT_EQ(image.substr(table, 8), std::string(".text\0\0\0", 8));
    EXPECT_EQ(U32At(image, table + 12), 0x1000u);
    EXPECT_EQ(U32At(image, table + 20), 0x400u);
    EXPECT_EQ(image.size(), 0x600u + 1);
}

TEST(PeBuilderTest, ImagesOf64BitsPutHeapCommitAndDirectoriesWhereThe64BitLayoutSays) {
    ImageLayout layout;
    layout.SizeOfOptionalHeader = 240;
    layout.DirectorySizes[1] = 0x50;
    const std::string image = BuildImage64(layout, 0x0000000200001000ULL);
    EXPECT_EQ(static_cast<std::uint8_t>(image[0x80 + 24]), 0x0B);
    EXPECT_EQ(U32At(image, 0x80 + 24 + 100), 2u);          // heap commit, upper half
    EXPECT_EQ(U32At(image, 0x80 + 24 + 108), 16u);         // NumberOfRvaAndSizes
    EXPECT_EQ(U32At(image, 0x80 + 24 + 112 + 12), 0x50u);  // directory 1 size
}

}  // namespace
}  // namespace vexa_test
