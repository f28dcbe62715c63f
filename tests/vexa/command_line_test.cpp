#include <gtest/gtest.h>

#include "platform/platform.h"
#include "run/run.h"

namespace vexa {
namespace {

TEST(CutArgumentTextTest, Table) {
    struct Row {
        const char* line;
        const char* expected;
    };
    const Row rows[] = {
        {"vexa.exe a.exe", "a.exe"},
        {"vexa.exe    a.exe  ", "a.exe  "},
        {"vexa.exe", ""},
        {"\"C:\\Program Files\\vexa.exe\" my file.exe", "my file.exe"},
        {"\"C:\\Program Files\\vexa.exe\"\"quoted\"", "\"quoted\""},
        {"\"unterminated name a.exe", ""},
        {"   a.exe", "a.exe"},
        {"  vexa.exe a.exe", "vexa.exe a.exe"},
        {"vexa.exe\ta.exe", "\ta.exe"},
        {"vexa.exe\t a.exe", "\t a.exe"},
        {"vexa.exe a.exe b.exe", "a.exe b.exe"},
        {"", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(CutArgumentText(row.line), row.expected);
    }
}

TEST(CutArgumentTextTest, OtherControlByteEndsNameAndIsKept) {
    EXPECT_EQ(CutArgumentText(std::string("vexa\x01"
                                          "a.exe")),
              std::string("\x01"
                          "a.exe"));
}

TEST(TrimFileNameTest, Table) {
    struct Row {
        const char* text;
        const char* expected;
    };
    const Row rows[] = {
        {"", ""},
        {"    ", ""},
        {"\"\"", ""},
        {" \" \" \"", ""},
        {"\"my file.exe\"", "my file.exe"},
        {"a.exe b.exe", "a.exe b.exe"},
        {"  \"a\"b\" ", "a\"b"},
        {"\ta.exe", "\ta.exe"},
        {"a.exe\t", "a.exe\t"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(TrimFileName(row.text), row.expected);
    }
}

}  // namespace
}  // namespace vexa
