// The parts of vexa-scan that vexa does not have: its command line and the
// writers of its records. The input is cut at its NUL bytes into arguments
// for the option reader; the whole input is also a path and a signature
// name for every format. Every text written must read back: the JSON as
// JSON holding the bytes (or, for bytes that are not UTF-8, U+FFFD and the
// bytes in the _hex twin), the CSV field as the bytes, and the text line as
// one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "companion/options.h"
#include "companion/path_patterns.h"
#include "companion/tool_files.h"
#include "fuzz_check.h"
#include "json_value.h"
#include "scan/scan.h"
#include "scan/scan_run.h"

namespace {

using vexa_fuzz::BytesOfHex;
using vexa_fuzz::ReadCsvField;
using vexa_fuzz::Require;

void CheckJsonString(const std::string& bytes) {
    std::string json;
    vexa::AppendJsonString(json, bytes);
    Require(vexa::IsValidUtf8(json), "a JSON string is UTF-8");
    for (const char ch : json)
        Require(static_cast<unsigned char>(ch) >= 0x20, "a JSON string has no raw control byte");
    const vexa_test::JsonValue back = vexa_test::ParseJson(json);
    Require(back.kind == vexa_test::JsonValue::Kind::String, "a JSON string reads back as one");
    if (vexa::IsValidUtf8(bytes)) Require(back.text == bytes, "valid UTF-8 reads back unchanged");
}

void CheckRecords(const std::string& bytes) {
    vexa::ScanRecord record;
    vexa::FailureRecord(bytes, vexa::kStatusFileUnreadable, bytes, record);

    std::string json;
    vexa::AppendRecord(json, record, vexa::ScanFormat::Json);
    Require(!json.empty() && json.back() == '\n' && json.find('\n') == json.size() - 1,
            "a JSON record is one line");
    const vexa_test::JsonValue object = vexa_test::ParseJson(json);
    Require(object.kind == vexa_test::JsonValue::Kind::Object, "a JSON record reads back as an object");
    const std::string path =
        object.Has("path_hex") ? BytesOfHex(object["path_hex"].text) : object["path"].text;
    Require(path == bytes, "the path reads back losslessly");
    Require(object.Has("path_hex") == !vexa::IsValidUtf8(bytes),
            "only a path that is not UTF-8 has path_hex");

    std::string csv;
    vexa::AppendRecord(csv, record, vexa::ScanFormat::Csv);
    std::size_t at = 0;
    Require(ReadCsvField(csv, at) == bytes, "the CSV path reads back as the bytes");
    Require(at < csv.size() && csv[at] == ',', "a comma follows the path field");

    std::string text;
    vexa::AppendRecord(text, record, vexa::ScanFormat::Text);
    Require(text.find('\n') == text.size() - 1 && text.find('\r') == std::string::npos,
            "a text record is one line");
}

void CheckOptions(const std::string& bytes) {
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= bytes.size(); ++k) {
        if (k == bytes.size() || bytes[k] == '\0') {
            args.push_back(bytes.substr(start, k - start));
            start = k + 1;
        }
    }
    vexa::ScanOptions options;
    std::string error;
    const vexa::OptionsOutcome outcome = vexa::ParseScanOptions(args, options, error);
    if (outcome == vexa::OptionsOutcome::Run) {
        Require(!options.paths.empty(), "a run has a path");
        Require(options.paths.size() <= args.size(), "every path is an argument");
    }
    if (outcome == vexa::OptionsOutcome::Usage) Require(!error.empty(), "bad usage says what is wrong");
    if (outcome == vexa::OptionsOutcome::Usage) {
        const std::string line = vexa::UsageErrorLine("vexa-scan", error);
        Require(line.find('\n') == line.size() - 1, "a usage error is one line");
    }
    // The parser itself: every item is an option of the table or an
    // argument as given, in the command line's order.
    static constexpr vexa::OptionSpec kSpecs[] = {{"--a", "-a", false}, {"--b", nullptr, true}};
    std::vector<vexa::CommandItem> items;
    std::string parse_error;
    if (vexa::ParseCommandLine(args, kSpecs, 2, items, parse_error)) {
        Require(items.size() <= args.size(), "no item without an argument");
        std::size_t next = 0;
        for (const vexa::CommandItem& item : items) {
            Require(item.option >= -1 && item.option < 2, "an item is an option of the table or an argument");
            if (item.option != -1) continue;
            while (next < args.size() && args[next] != item.value) ++next;
            Require(next < args.size(), "an argument is one of the command line's, in its order");
            ++next;
        }
    } else {
        Require(!parse_error.empty() && parse_error.find('\n') == std::string::npos,
                "a parse error says what is wrong in one line");
    }
}

}  // namespace

// Lists of paths and patterns on paths: any bytes, never a crash; a list's
// paths are never empty and never hold the separator.
void CheckListsAndPatterns(const std::string& bytes) {
    for (const bool null_separated : {false, true}) {
        for (const std::string& path : vexa::PathsOfList(bytes, null_separated)) {
            Require(!path.empty(), "a listed path is never empty");
            Require(path.find(null_separated ? '\0' : '\n') == std::string::npos,
                    "a path holds no separator");
        }
    }
    // The first line is a pattern, the rest paths.
    const std::size_t newline = bytes.find('\n');
    if (newline == std::string::npos) return;
    const std::string pattern = bytes.substr(0, newline);
    const std::string rest = bytes.substr(newline + 1);
    const bool matched = vexa::MatchesPathPattern(pattern, rest);
    if (pattern.find_first_of("*?[\\") == std::string::npos && pattern.find('/') != std::string::npos)
        Require(matched == (pattern == rest), "a pattern of plain bytes matches only itself");
    Require(vexa::MatchesPathPattern("*", rest), "a lone star matches every name");
    Require(vexa::NormalPath(vexa::NormalPath(rest)) == vexa::NormalPath(rest), "a normal path stays normal");
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckJsonString(bytes);
    CheckRecords(bytes);
    CheckOptions(bytes);
    CheckListsAndPatterns(bytes);
    return 0;
}
