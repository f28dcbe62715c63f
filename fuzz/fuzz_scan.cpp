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
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckJsonString(bytes);
    CheckRecords(bytes);
    CheckOptions(bytes);
    return 0;
}
