// The POSIX twin's wildcard match of file names, against the C library's
// fnmatch over generated patterns and names.
#include "platform/name_pattern.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vexa {
namespace {

// The pattern as fnmatch reads it with the same meaning: "*" and "?" as
// they are, every other byte quoted by a backslash, so that "[" and "\"
// stand for themselves as they do in MatchesPattern. No FNM_PERIOD (a star
// matches a leading dot) and no FNM_PATHNAME (a name is one component).
bool FnmatchQuoted(const std::string& pattern, const std::string& name) {
    std::string quoted;
    for (const char c : pattern) {
        if (c != '*' && c != '?') quoted += '\\';
        quoted += c;
    }
    return fnmatch(quoted.c_str(), name.c_str(), 0) == 0;
}

// Every string of up to `longest` bytes of `alphabet`.
std::vector<std::string> AllStrings(const std::string& alphabet, std::size_t longest) {
    std::vector<std::string> all = {""};
    for (std::size_t from = 0; from < all.size(); ++from) {
        if (all[from].size() == longest) continue;
        for (const char c : alphabet) all.push_back(all[from] + c);
    }
    return all;
}

TEST(NamePatternTest, Table) {
    struct Row {
        const char* pattern;
        const char* name;
        bool matches;
    };
    const Row rows[] = {
        {"st*", "st*r", true},  // the star of the pattern meets a star of the name
        {"*", "*x", true},
        {"**", "*x", true},
        {"?x", "*x", true},
        {"*x", "*x", true},
        {"*?", "*", true},
        {"a*b*", "a*b", true},
        {"*a*", "**a**", true},
        {"a*", "*a", false},
        {"*", "", true},
        {"?", "", false},
        {"", "", true},
        {"", "a", false},
        {"*", ".hidden", true},
        {"?hidden", ".hidden", true},
        {"[ab]", "a", false},  // brackets are literal
        {"[ab]", "[ab]", true},
        {"\\*", "\\x", true},
        {"\\?", "?", false},
        {"a\\b", "a\\b", true},
        {"*.exe", "a.exe.exe", true},
        {"*.exe", "a.ex", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.pattern) + " on " + row.name);
        EXPECT_EQ(MatchesPattern(row.pattern, row.name), row.matches);
        EXPECT_EQ(FnmatchQuoted(row.pattern, row.name), row.matches);
    }
}

// Every pattern of stars, question marks and one letter against every name
// of two letters and stars, each up to five bytes.
TEST(NamePatternTest, AgreesWithFnmatchOnEveryShortPattern) {
    const std::vector<std::string> patterns = AllStrings("a*?", 5);
    const std::vector<std::string> names = AllStrings("ab*", 5);
    std::size_t differ = 0;
    for (const std::string& pattern : patterns) {
        for (const std::string& name : names) {
            if (MatchesPattern(pattern, name) == FnmatchQuoted(pattern, name)) continue;
            if (++differ <= 10) ADD_FAILURE() << "pattern \"" << pattern << "\", name \"" << name << "\"";
        }
    }
    EXPECT_EQ(differ, 0u);
}

// Longer random patterns and names over bytes that mean something to some
// matcher: brackets, a backslash, a dot, a slash, a dash, a high byte.
TEST(NamePatternTest, AgreesWithFnmatchOnRandomPatterns) {
    const std::string alphabet = "ab*?[]\\./-!^\xFF";
    std::mt19937 random(20270102);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1), length(0, 12);
    const auto make = [&](bool pattern) {
        std::string text(length(random), 'a');
        for (char& c : text) {
            c = alphabet[pick(random)];
            // Names hold stars less often than patterns do.
            if (!pattern && c == '*' && pick(random) % 2 == 0) c = 'a';
        }
        return text;
    };
    std::size_t differ = 0, matched = 0;
    for (int round = 0; round < 200000; ++round) {
        const std::string pattern = make(true);
        // Half the names are made from the pattern, so that many match.
        std::string name;
        if (round % 2 == 0) {
            name = make(false);
        } else {
            for (const char c : pattern)
                name += c == '*' ? make(false).substr(0, 3) : std::string(1, c == '?' ? 'b' : c);
        }
        const bool ours = MatchesPattern(pattern, name);
        matched += ours ? 1 : 0;
        if (ours == FnmatchQuoted(pattern, name)) continue;
        if (++differ <= 10) ADD_FAILURE() << "pattern \"" << pattern << "\", name \"" << name << "\"";
    }
    EXPECT_EQ(differ, 0u);
    // The comparison means something only when both outcomes are common.
    EXPECT_GT(matched, 50000u);
    EXPECT_LT(matched, 150000u);
}

// Without quoting, with the backslash taken literally (FNM_NOESCAPE), fnmatch
// reads a pattern without brackets as MatchesPattern does.
TEST(NamePatternTest, AgreesWithPlainFnmatchWithoutBrackets) {
    const std::vector<std::string> patterns = AllStrings("a*?\\", 4);
    const std::vector<std::string> names = AllStrings("a*\\", 4);
    std::size_t differ = 0;
    for (const std::string& pattern : patterns) {
        for (const std::string& name : names) {
            const bool plain = fnmatch(pattern.c_str(), name.c_str(), FNM_NOESCAPE) == 0;
            if (MatchesPattern(pattern, name) == plain) continue;
            if (++differ <= 10) ADD_FAILURE() << "pattern \"" << pattern << "\", name \"" << name << "\"";
        }
    }
    EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace vexa
