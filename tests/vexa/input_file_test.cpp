#include <gtest/gtest.h>

#include "image/input_file.h"
#include "temp_dir.h"

namespace vexa {
namespace {

TEST(InputFileTest, ReadsPastTheEndAsZerosAndAdvancesByBytesInside) {
    vexa_test::TempDir dir;
    std::string content;
    for (int i = 0; i < 100; ++i) content += static_cast<char>(i + 1);
    InputFile image;
    ASSERT_TRUE(OpenImage(image, dir.Write("f.bin", content)));
    EXPECT_EQ(ImageLength(image), 100);
    EXPECT_EQ(image.position, 1);

    std::uint8_t buffer[40];
    // 32 bytes starting 5 before the end: 5 bytes, then 27 zeros; position L + 1.
    ReadImageBytesAt(image, 96, buffer, 32);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(buffer[k], 96 + k);
    for (int k = 5; k < 32; ++k) EXPECT_EQ(buffer[k], 0);
    EXPECT_EQ(image.position, 101);

    // A read wholly past the end: zeros, position unchanged.
    std::fill(buffer, buffer + 40, 0xEE);
    ReadImageBytesAt(image, 500, buffer, 40);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0);
    EXPECT_EQ(image.position, 500);

    // A position below 1 is refused: buffer and position stay.
    std::fill(buffer, buffer + 40, 0xEE);
    ReadImageBytesAt(image, 0, buffer, 40);
    ReadImageBytesAt(image, -7, buffer, 40);
    for (std::uint8_t b : buffer) EXPECT_EQ(b, 0xEE);
    EXPECT_EQ(image.position, 500);
    EXPECT_FALSE(SetImagePosition(image, 0));
    EXPECT_TRUE(SetImagePosition(image, 1));

    // A read without a position continues where the last one ended.
    ReadImageBytes(image, buffer, 3);
    ReadImageBytes(image, buffer, 3);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(image.position, 7);
    CloseImage(image);
    EXPECT_FALSE(image.file.open);
}

TEST(InputFileTest, LengthIsAskedAtEachCall) {
    vexa_test::TempDir dir;
    const std::string path = dir.Write("grow.bin", "abc");
    InputFile image;
    ASSERT_TRUE(OpenImage(image, path));
    EXPECT_EQ(ImageLength(image), 3);
    dir.Write("grow.bin", "abcdefgh");
    EXPECT_EQ(ImageLength(image), 8);
}

}  // namespace
}  // namespace vexa
