#include <gtest/gtest.h>

#include "output/output.h"

namespace vexa {
namespace {

TEST(OutputTest, WritesBytesExactlyWithCrLf) {
    std::string captured;
    Output out;
    out.capture = &captured;
    WriteText(out, "");
    EXPECT_EQ(out.used, 0u);
    WriteText(out, std::string("a\0b\n", 4));
    EndLine(out);
    EndLine(out);
    FlushOutput(out);
    EXPECT_EQ(captured, std::string("a\0b\n\r\n\r\n", 8));
}

TEST(OutputTest, LongTextLeavesInBlocksAndKeepsOrder) {
    std::string captured;
    Output out;
    out.capture = &captured;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        const std::string piece = "line " + std::to_string(i);
        WriteText(out, piece);
        EndLine(out);
        expected += piece + "\r\n";
        EXPECT_LT(out.used, kOutputBlockSize);
    }
    FlushOutput(out);
    EXPECT_EQ(captured, expected);
}

}  // namespace
}  // namespace vexa
