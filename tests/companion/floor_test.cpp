// The companion programs' floor: the option parser, numbers, the machines,
// and how names are shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companion/machines.h"
#include "companion/options.h"
#include "companion/shown_text.h"

namespace {

constexpr vexa::OptionSpec kSpecs[] = {
    {"--json", nullptr, false},
    {"--jobs", nullptr, true},
    {"--quiet", "-q", false},
};

// The items as text: "o0", "o1=V", "a:ARG", or "!ERROR".
std::string Parsed(const std::vector<std::string>& args) {
    std::vector<vexa::CommandItem> items;
    std::string error;
    if (!vexa::ParseCommandLine(args, kSpecs, std::size(kSpecs), items, error)) return "!" + error;
    std::string text;
    for (const vexa::CommandItem& item : items) {
        if (!text.empty()) text += " ";
        if (item.option < 0) {
            text += "a:" + item.value;
        } else {
            text += "o" + std::to_string(item.option);
            if (kSpecs[item.option].takes_value) text += "=" + item.value;
        }
    }
    return text;
}

TEST(OptionParserTest, BothValueFormsAliasesAndTheEndOfOptions) {
    const struct {
        std::vector<std::string> args;
        const char* parsed;
    } cases[] = {
        {{"--jobs", "4", "dir"}, "o1=4 a:dir"},
        {{"--jobs=4", "dir"}, "o1=4 a:dir"},
        {{"--jobs="}, "o1="},
        {{"--jobs", "--json"}, "o1=--json"},  // a value may look like an option
        {{"-q", "--quiet", "--json"}, "o2 o2 o0"},
        {{"-", "", "x"}, "a:- a: a:x"},  // "-" is standard input, never an option
        {{"--", "--json", "-q"}, "a:--json a:-q"},
        {{"a", "--", "--"}, "a:a a:--"},
        {{"--jobs"}, "!--jobs needs a value"},
        {{"--json=yes"}, "!--json takes no value"},
        {{"--bogus"}, "!unknown option \"--bogus\""},
        {{"--bogus=1"}, "!unknown option \"--bogus\""},
        {{"-x"}, "!unknown option \"-x\""},
        {{"-q=1"}, "!unknown option \"-q=1\""},  // only long options take "=value"
        {{"--\x1B[2J"}, "!unknown option \"--\\x1B[2J\""},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const std::string& arg : c.args) joined += "[" + arg + "]";
        EXPECT_EQ(Parsed(c.args), c.parsed) << joined;
    }
}

TEST(OptionParserTest, UsageErrorsAreOneLine) {
    EXPECT_EQ(vexa::UsageErrorLine("vexa-scan", "unknown option \"--x\""),
              "vexa-scan: unknown option \"--x\"; see vexa-scan --help\n");
}

TEST(OptionParserTest, WholeNumbersInARange) {
    const struct {
        const char* text;
        bool valid;
        std::uint64_t value;
    } cases[] = {
        {"0", true, 0},    {"32", true, 32},
        {"007", true, 7},  {"33", false, 0},
        {"", false, 0},    {"-1", false, 0},
        {"+1", false, 0},  {"1 ", false, 0},
        {"1e3", false, 0}, {"99999999999999999999", false, 0},  // past 64 bits: refused, never wrapped
    };
    for (const auto& c : cases) {
        std::uint64_t value = 99;
        EXPECT_EQ(vexa::ParseWholeNumber(c.text, 0, 32, value), c.valid) << c.text;
        EXPECT_EQ(value, c.valid ? c.value : 99) << c.text;
    }
}

TEST(MachinesTest, MachineOptionsByNameAndNumber) {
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

TEST(ShownTextTest, ControlBytesAreShownEscaped) {
    EXPECT_EQ(vexa::ShownText("plain name"), "plain name");
    EXPECT_EQ(vexa::ShownText(std::string("a\rb\x1B[31m\x7F\0", 10)), "a\\x0Db\\x1B[31m\\x7F\\x00");
    EXPECT_EQ(vexa::ShownText("C:\\samples\\\xC3\xA9.exe"), "C:\\samples\\\xC3\xA9.exe");
    EXPECT_EQ(vexa::QuotedText("say \"hi\"\\\t"), "\"say \\\"hi\\\"\\\\\\x09\"");
    // Bytes above 7Eh are shown as they are, as UTF-8 names need.
    EXPECT_EQ(vexa::QuotedText("\xC3\xA9\xFF"), "\"\xC3\xA9\xFF\"");
    // A cut text says so after its quotes.
    EXPECT_EQ(vexa::QuotedText("abcdef", 3), "\"abc\"...");
    EXPECT_EQ(vexa::QuotedText("abc", 3), "\"abc\"");
}

}  // namespace
