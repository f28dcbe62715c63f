// The pieces of a run on many samples: lists of paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sigmake/sigmake.h"

namespace {

TEST(SigmakeBulkPiecesTest, ListedPathsOneALine) {
    EXPECT_EQ(vexa::ListedPaths(""), std::vector<std::string>{});
    EXPECT_EQ(vexa::ListedPaths("a.exe"), std::vector<std::string>{"a.exe"});
    EXPECT_EQ(vexa::ListedPaths("a.exe\r\n\r\n\nb c.exe\n d.exe \r\n"),
              (std::vector<std::string>{"a.exe", "b c.exe", " d.exe "}));
    // A lone CR is part of the name; only the one before an LF ends it.
    EXPECT_EQ(vexa::ListedPaths("a\rb\n"), std::vector<std::string>{"a\rb"});
}

}  // namespace
