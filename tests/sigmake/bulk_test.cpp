// The pieces of a run on many samples: machine names, lists of paths, how
// names are shown, and when one signature line beats another wherever the
// other matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sigmake/sigmake.h"
#include "signature/signature.h"

namespace {

TEST(SigmakeBulkPiecesTest, MachineOptionsByNameAndNumber) {
    const struct {
        const char* text;
        bool valid;
        std::uint16_t machine;
    } cases[] = {
        {"x86", true, 0x14C},      {"X64", true, 0x8664},   {"arm64", true, 0xAA64},  {"ARMNT", true, 0x1C4},
        {"riscv64", true, 0x5064}, {"1C4h", true, 0x1C4},   {"0x8664", true, 0x8664}, {"aa64H", true, 0xAA64},
        {"0h", true, 0},           {"FFFFh", true, 0xFFFF}, {"10000h", false, 0},     {"h", false, 0},
        {"0x", false, 0},          {"8664", false, 0},      {"x86-64", false, 0},     {"", false, 0},
        {"12gh", false, 0},        {"x64 ", false, 0},
    };
    for (const auto& c : cases) {
        std::uint16_t machine = 0x1234;
        EXPECT_EQ(vexa::MachineOfOption(c.text, machine), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(machine, c.machine) << c.text;
        }
    }
    EXPECT_EQ(vexa::LineMachineName(0x8664), "x86-64");
    EXPECT_EQ(vexa::LineMachineName(0x14C), "x86");
    EXPECT_EQ(vexa::LineMachineName(0x1234), "machine 1234h");
    EXPECT_EQ(vexa::LineMachineName(0), "machine 0h");
}

TEST(SigmakeBulkPiecesTest, ListedPathsOneALine) {
    EXPECT_EQ(vexa::ListedPaths(""), std::vector<std::string>{});
    EXPECT_EQ(vexa::ListedPaths("a.exe"), std::vector<std::string>{"a.exe"});
    EXPECT_EQ(vexa::ListedPaths("a.exe\r\n\r\n\nb c.exe\n d.exe \r\n"),
              (std::vector<std::string>{"a.exe", "b c.exe", " d.exe "}));
    // A lone CR is part of the name; only the one before an LF ends it.
    EXPECT_EQ(vexa::ListedPaths("a\rb\n"), std::vector<std::string>{"a\rb"});
}

TEST(SigmakeBulkPiecesTest, ControlBytesAreShownEscaped) {
    EXPECT_EQ(vexa::ShownText("plain name"), "plain name");
    EXPECT_EQ(vexa::ShownText(std::string("a\rb\x1B[31m\x7F\0", 10)), "a\\x0Db\\x1B[31m\\x7F\\x00");
    EXPECT_EQ(vexa::ShownText("C:\\samples\\\xC3\xA9.exe"), "C:\\samples\\\xC3\xA9.exe");
    EXPECT_EQ(vexa::QuotedText("say \"hi\"\\\t"), "\"say \\\"hi\\\"\\\\\\x09\"");
}

vexa::SignatureLine Line(const char* text) {
    const std::optional<vexa::SignatureLine> line = vexa::ParseSignatureLine(text);
    EXPECT_TRUE(line.has_value()) << text;
    return line.value_or(vexa::SignatureLine{});
}

TEST(SigmakeBulkPiecesTest, WhenOneLineBeatsAnotherWhereverItMatches) {
    const struct {
        const char* earlier;
        const char* later;
        bool at_least;  // matches wherever `later` does, scoring at least as much
        bool more;      // the same, scoring more
    } cases[] = {
        {"A, 55 8B EC", "B, 55 8B EC", true, false},
        {"A, 55 ?? EC", "B, 55 8B EC", true, false},
        {"A, 55 8B EC", "B, 55 ?? EC", false, false},  // needs a byte the other does not
        {"A, 55 8B EC ??", "B, 55 8B EC", true, true},
        {"A, 55 8B", "B, 55 8B EC", false, false},        // fewer tokens
        {"A, 55 8B EC 00", "B, 55 8B EC", false, false},  // a byte past the other's end
        {"A, 56 8B EC", "B, 55 8B EC", false, false},
        {"A, ?? ?? ??", "B, 55 8B EC", true, false},  // wildcards only: it matches everything
        // Past 32 tokens only the count matters.
        {"A, 55 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
         "00",
         "B, 55 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
         "01",
         true, false},
    };
    for (const auto& c : cases) {
        const vexa::SignatureLine earlier = Line(c.earlier), later = Line(c.later);
        EXPECT_EQ(vexa::MatchesWhereverAndScores(earlier, later, false), c.at_least)
            << c.earlier << " | " << c.later;
        EXPECT_EQ(vexa::MatchesWhereverAndScores(earlier, later, true), c.more)
            << c.earlier << " | " << c.later;
    }
}

}  // namespace
