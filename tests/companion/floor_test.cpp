// The companion programs' floor: the option parser, numbers, the machines,
// and how names are shown.
#include <gtest/gtest.h>

#include <string>
#ifndef _WIN32
#include <fnmatch.h>
#endif
#include <vector>

#include "companion/machines.h"
#include "companion/options.h"
#include "companion/path_lists.h"
#include "companion/path_patterns.h"
#include "companion/path_walk.h"
#include "companion/shown_text.h"

namespace {

constexpr vexa::KnownOption kKnown[] = {
    {"--json", nullptr, nullptr, "json"},
    {"--jobs", "-j", "N", "jobs"},
    {"--quiet", "-q", nullptr, "quiet"},
};

// The items as text: "o0", "o1=V", "a:ARG", or "!ERROR".
std::string Parsed(const std::vector<std::string>& args) {
    std::vector<vexa::CommandItem> items;
    std::string error;
    if (!vexa::ParseCommandLine(args, kKnown, std::size(kKnown), items, error)) return "!" + error;
    std::string text;
    for (const vexa::CommandItem& item : items) {
        if (!text.empty()) text += " ";
        if (item.option < 0) {
            text += "a:" + item.value;
        } else {
            text += "o" + std::to_string(item.option);
            if (kKnown[item.option].value != nullptr) text += "=" + item.value;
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
        {{"--jobs"}, "!--jobs needs N"},
        {{"--json=yes"}, "!--json takes no value"},
        {{"--bogus"}, "!unknown option \"--bogus\""},
        {{"--bogus=1"}, "!unknown option \"--bogus\""},
        {{"-x"}, "!unknown option \"-x\""},
        {{"-q=1"}, "!unknown option \"-q=1\""},  // only long options take "=value"
        // A short alias that takes a value has it next, or attached.
        {{"-j", "4", "-j8", "-j", "-q"}, "o1=4 o1=8 o1=-q"},
        {{"-j"}, "!--jobs needs N"},
        {{"-qj4"}, "!unknown option \"-qj4\""},  // no bundles
        {{"-q4"}, "!unknown option \"-q4\""},    // an alias without a value takes none attached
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

TEST(PathPatternTest, NamesAndWholePaths) {
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"*.dll", "lib/x/a.dll", true},  // no "/": the name
        {"*.dll", "lib/x/a.dll.bak", false},
        {"*.DLL", "a.dll", false},  // bytes, case and all
        {".git", "src/.git", true},
        {".git", "src/.github", false},
        {"*", ".hidden", true},  // a leading dot is a byte like any
        {"a?c", "abc", true},
        {"a?c", "a/c", false},
        {"[ab]x", "bx", true},
        {"[!ab]x", "bx", false},
        {"[^ab]x", "cx", true},
        {"[a-c]", "b", true},
        {"[]]", "]", true},
        {"[", "[", true},  // a class that never closes is a byte
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"st*", "st*r", true},
        {"t/*.exe", "t/a.exe", true},  // with "/": the whole path
        {"t/*.exe", "t/sub/a.exe", false},
        {"t/**/*.exe", "t/a.exe", true},
        {"t/**/*.exe", "t/sub/deeper/a.exe", true},
        {"**/cache/**", "home/u/cache/x/y.bin", true},
        {"**/cache/**", "home/u/cached/x", false},
        {"/abs/*", "/abs/f", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vexa::MatchesPathPattern(c.pattern, c.path), c.matches) << c.pattern << " | " << c.path;
    }
}

#ifndef _WIN32
// A pattern of one part means what the C library's fnmatch means with
// FNM_PATHNAME: compared over every pattern and name of a small alphabet.
TEST(PathPatternTest, OnePartMeansWhatFnmatchMeans) {
    const std::string pattern_bytes = "ab*?[]!-\\";
    const std::string name_bytes = "ab]-[!\\*";
    std::vector<std::string> patterns{""}, names{""};
    for (std::size_t length = 1; length <= 4; ++length) {
        const std::size_t before = patterns.size();
        for (std::size_t k = 0; k < before; ++k) {
            if (patterns[k].size() != length - 1) continue;
            for (const char ch : pattern_bytes) patterns.push_back(patterns[k] + ch);
        }
    }
    for (std::size_t length = 1; length <= 3; ++length) {
        const std::size_t before = names.size();
        for (std::size_t k = 0; k < before; ++k) {
            if (names[k].size() != length - 1) continue;
            for (const char ch : name_bytes) names.push_back(names[k] + ch);
        }
    }
    std::size_t differ = 0;
    for (const std::string& pattern : patterns) {
        // A "\\" that ends the pattern stands for itself here; the C library
        // matches nothing with it.
        std::size_t escapes = 0;
        while (escapes < pattern.size() && pattern[pattern.size() - 1 - escapes] == '\\') ++escapes;
        if (escapes % 2 == 1) continue;
        // An unclosed "[" stands for itself here, as POSIX says; the C
        // library of Debian reads some of them otherwise ("[a-", "[\\]").
        const std::size_t open = pattern.rfind('[');
        std::size_t first = open + 1;
        if (open != std::string::npos && first < pattern.size() &&
            (pattern[first] == '!' || pattern[first] == '^'))
            ++first;
        if (open != std::string::npos && pattern.find(']', first + 1) == std::string::npos) continue;
        if (open != std::string::npos && pattern.find('\\', open) != std::string::npos) continue;
        for (const std::string& name : names) {
            const bool ours = vexa::MatchesPathPattern(pattern, name);
            const bool theirs = fnmatch(pattern.c_str(), name.c_str(), FNM_PATHNAME) == 0;
            if (ours != theirs && differ++ < 20) ADD_FAILURE() << "[" << pattern << "] [" << name << "]";
        }
    }
    EXPECT_EQ(differ, 0u);
}
#endif

TEST(NormalPathTest, SeparatorsAsWritten) {
    const struct {
        const char* path;
        const char* normal;
    } cases[] = {
        {"dir", "dir"},
        {"dir/", "dir"},
        {"dir//", "dir"},
        {"a//b///c/", "a/b/c"},
        {"/", "/"},
        {"./a", "./a"},
        {"", ""},
#ifdef _WIN32
        // Both separators; a share's two leading ones and a drive's root stay.
        {"//", "//"},
        {"C:\\dir\\\\", "C:\\dir"},
        {"C:\\", "C:\\"},
        {"\\\\host\\share\\", "\\\\host\\share"},
#else
        {"//", "/"},    {"a\\\\b\\", "a\\\\b\\"},  // a backslash is a byte of a name
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(vexa::NormalPath(c.path), c.normal) << c.path;
}

TEST(PathListTest, OneALineOrOneANul) {
    EXPECT_EQ(vexa::PathsOfList("", false), std::vector<std::string>{});
    EXPECT_EQ(vexa::PathsOfList("a.exe", false), std::vector<std::string>{"a.exe"});
    EXPECT_EQ(vexa::PathsOfList("a.exe\r\n\r\n\nb c.exe\n d.exe \r\n", false),
              (std::vector<std::string>{"a.exe", "b c.exe", " d.exe "}));
    // A lone CR is part of the name; only the one before an LF ends it.
    EXPECT_EQ(vexa::PathsOfList("a\rb\n", false), std::vector<std::string>{"a\rb"});
    // NUL-separated, as find -print0 writes them: a line end is a byte of a name.
    EXPECT_EQ(vexa::PathsOfList(std::string("a\nb\0\0c\r\n\0d", 10), true),
              (std::vector<std::string>{"a\nb", "c\r\n", "d"}));
}

// A list read the other way than it was written gets a hint.
TEST(PathListTest, AListReadTheOtherWayGetsAHint) {
    const struct {
        std::string text;
        bool null_separated;
        bool hinted;
    } rows[] = {
        {"a.exe\nb.exe\n", false, false},
        {std::string("a.exe\0b.exe\0", 12), false, true},
        {std::string("a.exe\0b.exe\0", 12), true, false},
        {"a.exe\nb.exe\n", true, true},
        // A NUL-separated name may hold a line end.
        {std::string("a\nb\0", 4), true, false},
        {"", true, false},
        {"one.exe", true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(vexa::ShownText(row.text) + (row.null_separated ? " with -0" : ""));
        EXPECT_EQ(vexa::ListSeparatorHint(row.text, row.null_separated) != nullptr, row.hinted);
    }
}

}  // namespace
