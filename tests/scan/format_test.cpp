// The writers of vexa-scan's records: JSON strings, CSV fields, text
// fields, and the records of each format.
#include <gtest/gtest.h>

#include "json_value.h"
#include "scan/scan.h"

namespace vexa_test {
namespace {

using vexa::AppendCsvField;
using vexa::AppendJsonString;
using vexa::AppendTextField;
using vexa::IsValidUtf8;

template <void (*Append)(std::string&, std::string_view)>
std::string Written(std::string_view bytes) {
    std::string out;
    Append(out, bytes);
    return out;
}

TEST(ScanFormatTest, Utf8Validity) {
    const struct {
        std::string bytes;
        bool valid;
    } rows[] = {
        {"", true},
        {"plain ascii", true},
        {"caf\xc3\xa9", true},
        {"\xe2\x82\xac", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xf4\x8f\xbf\xbf", true},   // U+10FFFF
        {"\xf4\x90\x80\x80", false},  // past U+10FFFF
        {"\xc0\xaf", false},          // overlong "/"
        {"\xe0\x80\xaf", false},      // overlong, three bytes
        {"\xed\xa0\x80", false},      // a surrogate
        {"\xc3", false},              // cut short
        {"\x80", false},              // a lone continuation byte
        {"\xff", false},
        {"ok\xe2\x82", false},
        {std::string("a\0b", 3), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(IsValidUtf8(row.bytes), row.valid);
    }
}

TEST(ScanFormatTest, JsonStringsEscapeWhatJsonForbidsAndMarkInvalidBytes) {
    const struct {
        std::string bytes;
        std::string json;
    } rows[] = {
        {"", "\"\""},
        {"a \"quoted\" \\ name", "\"a \\\"quoted\\\" \\\\ name\""},
        {"line\nfeed\rtab\t", "\"line\\nfeed\\rtab\\t\""},
        {std::string("nul\0\x01\x1f\x7f", 7), "\"nul\\u0000\\u0001\\u001f\\u007f\""},
        {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},
        {"bad\xff\xfe", "\"bad\\ufffd\\ufffd\""},
        {"cut\xe2\x82", "\"cut\\ufffd\\ufffd\""},
        {"\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""},
        {"comma, slash/", "\"comma, slash/\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        const std::string json = Written<AppendJsonString>(row.bytes);
        EXPECT_EQ(json, row.json);
        // What is written reads back as JSON, and as the bytes where they are UTF-8.
        const JsonValue back = ParseJson(json);
        ASSERT_EQ(back.kind, JsonValue::Kind::String);
        if (IsValidUtf8(row.bytes)) {
            EXPECT_EQ(back.text, row.bytes);
        }
    }
}

TEST(ScanFormatTest, CsvFieldsQuoteOnlyWhenTheyMust) {
    const struct {
        std::string bytes;
        std::string csv;
    } rows[] = {
        {"", ""},
        {"plain", "plain"},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\r", "\"cr\r\""},
        {" leading", "\" leading\""},
        {"trailing ", "\"trailing \""},
        {"inner space", "inner space"},
        {"bad\xff", "bad\xff"},
        {std::string("nul\0", 4), std::string("nul\0", 4)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(Written<AppendCsvField>(row.bytes), row.csv);
    }
}

TEST(ScanFormatTest, TextFieldsShowControlBytesAsEscapes) {
    const struct {
        std::string bytes;
        std::string text;
    } rows[] = {
        {"dir/name.exe", "dir/name.exe"},
        {"new\nline", "new\\x0Aline"},
        {std::string("\0\x1b\x7f", 3), "\\x00\\x1B\\x7F"},
        {"caf\xc3\xa9\xff", "caf\xc3\xa9\xff"},
        {"C:\\dir\\a.exe", "C:\\dir\\a.exe"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(Written<AppendTextField>(row.bytes), row.text);
    }
}

TEST(ScanFormatTest, FailureRecordsInEachFormat) {
    vexa::ScanRecord record;
    vexa::FailureRecord("odd,\"name\"\n\xff", vexa::kStatusFileUnreadable, "Permission denied", record);
    std::string text, json, csv;
    vexa::AppendRecord(text, record, vexa::ScanFormat::Text);
    vexa::AppendRecord(json, record, vexa::ScanFormat::Json);
    vexa::AppendRecord(csv, record, vexa::ScanFormat::Csv);
    EXPECT_EQ(text, "odd,\"name\"\\x0A\xff: * Error: unable to open file! (Permission denied)\n");
    EXPECT_EQ(
        json,
        "{\"path\":\"odd,\\\"name\\\"\\n\\ufffd\",\"path_hex\":\"6F64642C226E616D65220AFF\",\"size\":null,"
        "\"status\":\"* Error: unable to open file!\",\"reason\":\"Permission "
        "denied\",\"verdict\":\"unreadable\"}\n");
    EXPECT_EQ(csv,
              "\"odd,\"\"name\"\"\n\xff\",,* Error: unable to open file!,Permission "
              "denied,,,,,,,,,,,,,,,unreadable\n");
    // Every row has as many fields as the header.
    const std::string header = vexa::CsvHeader();
    EXPECT_EQ(std::count(header.begin(), header.end(), ','), 18);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), ',') - 1, 18);  // one comma is inside the quoted path
}

}  // namespace
}  // namespace vexa_test
