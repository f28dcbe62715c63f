#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "output/format.h"

namespace vexa {
namespace {

TEST(HexTextTest, DocumentedCases) {
    struct Row {
        std::uint32_t value;
        int digits;
        const char* expected;
    };
    const Row rows[] = {
        {0x0A, 2, "0A"},
        {0xFF, 2, "FF"},
        {0xABC, 2, "BC"},
        {0xFFFFFFFFu, 0, "FFFFFFFF"},
        {0, 0, "0"},
        {0, 2, "00"},
        {0x5, 8, "00000005"},
        {0x12345678, 9, "12345678"},
        {0x12345678, 3, "678"},
        {0x1F, 1, "F"},
        {0x8664, 0, "8664"},
        {0xEBC, 0, "EBC"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(HexText(row.value, row.digits), row.expected);
    }
}

TEST(HexTextTest, AgreesWithPrintfForNaturalText) {
    for (std::uint64_t v = 1; v <= 0xFFFFFFFFu; v = v * 7 + 3) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%X", static_cast<unsigned>(v));
        EXPECT_EQ(HexText(static_cast<std::uint32_t>(v), 0), expected);
    }
}

TEST(HexFieldTest, DocumentedCases) {
    struct Row {
        std::uint32_t value;
        std::int16_t width;
        const char* expected;
    };
    const Row rows[] = {
        {0x1000, 0, "1000h"},          {0x1000, 8, "    1000h"},
        {0, 8, "       0h"},           {0, 0, "0h"},
        {0xFFFFFFFFu, 8, "FFFFFFFFh"}, {0x12345, 4, "2345h"},
        {0x12345, -3, "12345h"},       {0x80000000u, 0, "80000000h"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.expected);
        EXPECT_EQ(HexField(row.value, row.width), row.expected);
    }
}

TEST(PadFieldTest, CutsOrFillsAndKeepsZeroBytes) {
    EXPECT_EQ(PadField(".text", 9), ".text    ");
    EXPECT_EQ(PadField("abcdefghijklmnopqrstuvwxy", 20), "abcdefghijklmnopqrst");
    const std::string name(".te\0\0\0xy", 8);
    EXPECT_EQ(PadField(name, 9), name + " ");
    EXPECT_EQ(PadField(std::string("\0\0\0", 3), 4), std::string("\0\0\0 ", 4));
}

TEST(DecimalTextTest, SignPlaceThenDigits) {
    EXPECT_EQ(DecimalText(4096), " 4096");
    EXPECT_EQ(DecimalText(0), " 0");
    EXPECT_EQ(DecimalText(-12), "-12");
    EXPECT_EQ(DecimalText(2147483647), " 2147483647");
    EXPECT_EQ(DecimalText(INT64_MIN), "-9223372036854775808");
}

TEST(DecimalTextTest, EveryDigitCountAndBothSidesOf32Bits) {
    // 32-bit values are written two digits at a time, larger ones one by one.
    std::uint64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits, power *= 10) {
        // The smallest and largest numbers of this many digits, and one between.
        const std::uint64_t values[] = {power, power * 10 - 1, power + 7};
        for (const std::uint64_t value : values) {
            EXPECT_EQ(DecimalField(value, 0), std::to_string(value)) << value;
        }
    }
    EXPECT_EQ(DecimalField(4294967295u, 0), "4294967295");
    EXPECT_EQ(DecimalField(4294967296u, 0), "4294967296");
    EXPECT_EQ(DecimalField(UINT64_MAX, 0), "18446744073709551615");
}

TEST(DecimalFieldTest, RightAlignedAndNeverCut) {
    EXPECT_EQ(DecimalField(0, 2), " 0");
    EXPECT_EQ(DecimalField(12, 2), "12");
    EXPECT_EQ(DecimalField(9999999, 8), " 9999999");
    EXPECT_EQ(DecimalField(99999999, 8), "99999999");
    EXPECT_EQ(DecimalField(2147483647, 8), "2147483647");
}

TEST(AppendControlEscapedTest, ControlBytesOnlyAreWrittenAsHex) {
    const struct {
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain name", "plain name"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"line\r\nend\x1A", "line\\x0D\\x0Aend\\x1A"},
        {"tab\there\x1F\x7F", "tab\\x09here\\x1F\\x7F"},
        {"caf\xC3\xA9 \xFF ~", "caf\xC3\xA9 \xFF ~"},  // UTF-8 and other high bytes stay
        {"", ""},
    };
    for (const auto& c : cases) {
        std::string out = "prefix:";
        AppendControlEscaped(out, c.text);
        EXPECT_EQ(out, "prefix:" + c.shown);
    }
}

}  // namespace
}  // namespace vexa
