// The rules of signature files that the checker, the maker and the scanner
// share: lines, one line beating another, and shapes a file's author did
// not mean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signature/line_rules.h"
#include "signature/signature.h"

namespace {

vexa::SignatureLine Line(const char* text) {
    const std::optional<vexa::SignatureLine> line = vexa::ParseSignatureLine(text);
    EXPECT_TRUE(line.has_value()) << text;
    return line.value_or(vexa::SignatureLine{});
}

TEST(LineRulesTest, WhenOneLineBeatsAnotherWhereverItMatches) {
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
        EXPECT_EQ(vexa::BeatsWhereverItMatches(earlier, later, false), c.at_least)
            << c.earlier << " | " << c.later;
        EXPECT_EQ(vexa::BeatsWhereverItMatches(earlier, later, true), c.more)
            << c.earlier << " | " << c.later;
    }
}

TEST(LineRulesTest, LinesEndAtCrAndCrLfAndTheDataAtCtrlZ) {
    const struct {
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\rc\n\r\n", {"a", "b", "c\n"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\nb\n", {"a\nb\n"}},  // a lone LF ends no line
        {"a\r\n\x1A"
         "b\r\n",
         {"a"}},
        {"\x1A", {}},
    };
    for (const auto& c : cases) {
        const std::string_view data = vexa::SignatureData(c.file);
        std::vector<std::string> lines;
        std::size_t position = 0;
        std::string_view line;
        while (vexa::NextSignatureLine(data, position, line)) lines.emplace_back(line);
        EXPECT_EQ(lines, c.lines) << c.file;
    }
}

TEST(LineRulesTest, ShapesThatTheAuthorDidNotMean) {
    const struct {
        std::string file;
        bool warned;
        const char* cause;  // a word the warning holds
    } cases[] = {
        {"A, 55 8B\r\n", false, ""},
        {"A, 55 8B\nB, 33 C0\n", true, "LF only"},
        {"\xEF\xBB\xBF#comment\r\nA, 55\r\n", true, "byte-order mark"},
        {"\xEF\xBB\xBF#comment\nA, 55\n", true, "LF only"},  // the graver of the two
        {"\xEF\xBB", false, ""},
        {"\xEF\xBB"
         "A, 55\r\n",
         false, ""},
        {"A, 55\r\nB\n", false, ""},     // a CR anywhere cuts lines
        {"A, 55\x1A\n\r\n", false, ""},  // bytes after 1Ah are never read
        {"A, 55\n\x1A\r\n", true, "LF only"},
        {"", true, "empty"},
        {"\x1A", false, ""},  // one byte that ends the data: no line, but not empty
    };
    for (const auto& c : cases) {
        // Fed whole and fed one byte at a time alike.
        vexa::TextShape whole, bytewise;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.file.data());
        vexa::FeedTextShape(whole, bytes, c.file.size());
        for (std::size_t k = 0; k < c.file.size(); ++k) vexa::FeedTextShape(bytewise, bytes + k, 1);
        const char* warning = vexa::TextShapeWarning(whole);
        EXPECT_EQ(warning != nullptr, c.warned) << c.file;
        if (warning != nullptr) {
            EXPECT_NE(std::string(warning).find(c.cause), std::string::npos) << c.file;
        }
        EXPECT_EQ(vexa::TextShapeWarning(bytewise), warning) << c.file;
    }
}

}  // namespace
