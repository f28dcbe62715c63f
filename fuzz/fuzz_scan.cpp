// The parts of vexa-scan that vexa does not have: its command line and the
// writers of its records. The input is cut at its NUL bytes into arguments
// for the option reader; the whole input is also a path and a signature
// name for every format. Every text written must read back: the JSON as
// JSON holding the bytes (or, for bytes that are not UTF-8, U+FFFD and the
// bytes in the _hex twin), the CSV field as the bytes, and the text line as
// one line.
//
// An input that begins with "--TREE" and a line end is a tree instead: the
// scanner's whole run (walk, workers, ordered writer) over it, its output
// captured, each record the one examination of its file gives.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "companion/options.h"
#include "companion/path_lists.h"
#include "companion/path_patterns.h"
#include "companion/path_walk.h"
#include "fuzz_check.h"
#include "fuzz_command.h"
#include "fuzz_tree.h"
#include "json_value.h"
#include "platform/platform.h"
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
    const std::vector<std::string> args = vexa_fuzz::ArgumentsAtNul(bytes);
    vexa::ScanOptions options;
    std::string error;
    const vexa::OptionsOutcome outcome = vexa::ParseScanOptions(args, options, error);
    if (outcome == vexa::OptionsOutcome::Run) {
        // The paths of a list are read later, so a run may name none itself.
        Require(!options.paths.empty() || !options.lists.empty(), "a run has a path or a list");
        Require(options.paths.size() <= args.size(), "every path is an argument");
    }
    if (outcome == vexa::OptionsOutcome::Usage) Require(!error.empty(), "bad usage says what is wrong");
    if (outcome == vexa::OptionsOutcome::Usage) {
        const std::string line = vexa::UsageErrorLine("vexa-scan", error);
        Require(line.find('\n') == line.size() - 1, "a usage error is one line");
    }
    // The parser itself: every item is an option of the table or an
    // argument as given, in the command line's order.
    static constexpr vexa::KnownOption kKnown[] = {{"--a", "-a", nullptr, ""}, {"--b", nullptr, "B", ""}};
    std::vector<vexa::CommandItem> items;
    std::string parse_error;
    if (vexa::ParseCommandLine(args, kKnown, 2, items, parse_error)) {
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

namespace {

namespace fs = std::filesystem;
using vexa_fuzz::BuildTree;

void CheckTree(const std::string& bytes) {
    const fs::path& root = vexa_fuzz::TreeRoot();
    if (root.empty()) return;
    vexa_fuzz::FreshTree(root);
    std::error_code error;
    const std::size_t first_end = bytes.find('\n', 7);
    const std::string choices = bytes.substr(7, first_end == std::string::npos ? 0 : first_end - 7);
    const std::set<std::string> files =
        BuildTree(root / "t", first_end == std::string::npos ? std::string_view()
                                                             : std::string_view(bytes).substr(first_end + 1));
    const auto choice = [&](std::size_t k) {
        return k < choices.size() ? static_cast<unsigned char>(choices[k]) : 0u;
    };

    vexa::ScanOptions options;
    options.format = vexa::ScanFormat::Json;
    options.jobs = 1 + choice(0) % 3;
    options.follow = choice(1) % 2 == 1;
    options.unordered = choice(2) % 2 == 1;
    options.hash = choice(3) % 2 == 1;
    options.explain = choice(4) % 2 == 1;
    options.toolchain = choice(6) % 2 == 1;
    options.quiet = true;
    options.signatures = (root / "t" / "VEXA.SIG").string();
    if (!fs::is_regular_file(options.signatures, error)) options.signatures.clear();
    options.paths = {(root / "t").string()};
    if (choice(5) % 2 == 1) options.paths.push_back((root / "t").string() + "//");
    std::string out;
    vexa::ToolOutput captured;
    captured.program = "vexa-scan";
    captured.capture = &out;
    const int status = vexa::RunScan(options, captured);
    Require(status == 0 || status == 1, "the run ends with a status of its convention");

    vexa::SignatureText signatures;
    if (!options.signatures.empty()) (void)vexa::LoadSignatureText(options.signatures, signatures);
    vexa::ScanExtras extras;
    extras.hash = options.hash;
    extras.explain = options.explain;
    extras.toolchain = options.toolchain;
    vexa::RecordFields fields;
    fields.hash = options.hash;
    fields.explain = options.explain;
    fields.toolchain = options.toolchain;
    if (!options.unordered && options.jobs > 1) {
        // The order is the walk's, whatever the jobs.
        vexa::ScanOptions alone = options;
        alone.jobs = 1;
        std::string one_by_one;
        vexa::ToolOutput second;
        second.program = "vexa-scan";
        second.capture = &one_by_one;
        Require(vexa::RunScan(alone, second) == status, "the status is the same whatever the jobs");
        Require(one_by_one == out, "the records are the same bytes whatever the jobs");
    }
    std::set<std::string> seen;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        Require(end != std::string::npos, "every record ends its line");
        const std::string line = out.substr(at, end + 1 - at);
        at = end + 1;
        const vexa_test::JsonValue record = vexa_test::ParseJson(line);
        Require(record.kind == vexa_test::JsonValue::Kind::Object, "a record is a JSON object");
        const std::string path =
            record.Has("path_hex") ? BytesOfHex(record["path_hex"].text) : record["path"].text;
        Require(seen.insert(path).second, "one record a file");
        if (record["status"].text == "* Error: unable to read folder!") continue;
        // The same file examined alone gives the same record.
        vexa::ScanRecord again;
        vexa::ScanImage(path, true, signatures, again, extras);
        std::string alone;
        vexa::AppendRecord(alone, again, vexa::ScanFormat::Json, fields);
        if (again.found.opened) Require(alone == line, "a record is its file's own examination");
    }
    if (!options.follow) {
        // Without links followed, every regular file made has its record.
        for (const std::string& name : files) {
            Require(seen.count((root / "t").string() + "/" + name) == 1, "every regular file has its record");
        }
    }
}

// True when every path that the run names or lists stays in the tree and
// every file that it reads whole can be read without waiting: a run must
// neither walk the system nor wait for a FIFO's writer.
bool RunStaysInTree(const vexa::ScanOptions& options, const std::string& input) {
    using vexa_fuzz::SafeInTree;
    using vexa_fuzz::StaysInTree;
    for (const std::string& path : options.paths) {
        if (path.empty() || !StaysInTree(path)) return false;
    }
    if (!options.signatures.empty() && !SafeInTree(options.signatures)) return false;
    for (const std::string& list : options.lists) {
        const std::string file = list == "-" ? input : list;
        if (file.empty()) continue;
        if (!SafeInTree(file)) return false;
        for (const std::string& path : vexa::PathsOfList(vexa_fuzz::ReadBack(file), options.null_separated)) {
            if (!StaysInTree(path)) return false;
        }
    }
    return true;
}

// The records captured read back in their format: each JSON line an
// object; the CSV its header, then rows of as many fields (a quoted field
// may hold line ends).
void CheckCapturedRecords(const vexa::ScanOptions& options, const std::string& captured) {
    vexa::RecordFields fields;
    fields.hash = options.hash;
    fields.explain = options.explain;
    fields.toolchain = options.toolchain;
    if (options.format == vexa::ScanFormat::Json) {
        for (const std::string& record : vexa_fuzz::LinesOf(captured)) {
            Require(vexa_test::ParseJson(record).kind == vexa_test::JsonValue::Kind::Object,
                    "a JSON record reads back as an object");
        }
    } else if (options.format == vexa::ScanFormat::Csv && !captured.empty()) {
        const std::string header = vexa::CsvHeader(fields);
        Require(captured.rfind(header, 0) == 0, "the CSV output begins with its header");
        const std::size_t columns =
            static_cast<std::size_t>(std::count(header.begin(), header.end(), ',')) + 1;
        std::size_t at = header.size();
        while (at < captured.size()) {
            for (std::size_t column = 0; column < columns; ++column) {
                (void)ReadCsvField(captured, at);
                Require(at < captured.size(), "a CSV row ends its line");
                Require(captured[at++] == (column + 1 == columns ? '\n' : ','),
                        "a CSV row has the header's fields");
            }
        }
    }
}

// "--CLI" (fuzz_command.h): the scanner's run from its command line, in
// the tree, its standard output on a file, /dev/null, a full device, a
// pipe nobody reads or a closed descriptor (the first digit), standard
// input the tree's "stdin" (the second, odd) and the thread starts from
// the one the third digit says failing. The run says what it must and
// writes the records that the same run captured whole writes.
void CheckCommandLine(const std::string& bytes) {
    const fs::path& root = vexa_fuzz::TreeRoot();
    if (root.empty()) return;
    const vexa_fuzz::CommandInput input = vexa_fuzz::SplitCommandInput(
        std::string_view(bytes).substr(vexa_fuzz::kCommandPrefix.size()), "vexa-scan");
    const fs::path tree = vexa_fuzz::FreshTree(root);
    BuildTree(tree, input.tree);

    if (vexa::AsksForCompletions(input.args)) {
        vexa_fuzz::CheckAnswer(vexa::ScanProgram(), input.args, vexa::OptionsOutcome::Run, "");
        return;
    }
    vexa::ScanOptions options;
    std::string error;
    const vexa::OptionsOutcome outcome = vexa::ParseScanOptions(input.args, options, error);
    if (outcome == vexa::OptionsOutcome::Usage) {
        const std::string line = vexa::UsageErrorLine("vexa-scan", error);
        Require(line.rfind("vexa-scan: ", 0) == 0 && line.find('\n') == line.size() - 1,
                "a usage error is one line with the program's name");
    }
    if (outcome != vexa::OptionsOutcome::Run) {
        vexa_fuzz::CheckAnswer(vexa::ScanProgram(), input.args, outcome, error);
        return;
    }
    vexa_fuzz::InTree place;
    if (!vexa_fuzz::EnterTree(place, tree)) return;
    const std::string standard_input =
        vexa_fuzz::StandardInputOfTree(vexa_fuzz::Choice(input.choices, 1) % 2 == 1);
    if (!RunStaysInTree(options, standard_input)) {
        vexa_fuzz::LeaveTree(place);
        return;
    }
    const auto target =
        static_cast<vexa_fuzz::OutputTarget>(vexa_fuzz::Choice(input.choices, 0) % vexa_fuzz::kOutputTargets);
    std::string captured;
    const auto run = [&](std::string* capture) {
        vexa::ToolOutput out;
        out.program = "vexa-scan";
        out.capture = capture;
        return vexa::RunScan(options, out);
    };
    vexa_fuzz::StreamsRun real, whole;
    vexa::FailThreadStartsFrom(vexa_fuzz::Choice(input.choices, 2) % 4);
    const bool made = vexa_fuzz::RunOnStreams(
        root, standard_input, target, [&] { return run(nullptr); }, real);
    vexa::FailThreadStartsFrom(0);
    const bool made_whole = vexa_fuzz::RunOnStreams(
        root, standard_input, vexa_fuzz::OutputTarget::Null, [&] { return run(&captured); }, whole);
    vexa_fuzz::LeaveTree(place);
    if (!made || !made_whole) return;
    CheckCapturedRecords(options, captured);
    vexa_fuzz::CheckStreamsRun("vexa-scan", target, real, captured, whole.status, !options.unordered);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vexa_fuzz::KeepSanitizerReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind(vexa_fuzz::kCommandPrefix, 0) == 0) {
        CheckCommandLine(bytes);
        return 0;
    }
    if (bytes.rfind("--TREE\n", 0) == 0) {
        CheckTree(bytes);
        return 0;
    }
    CheckJsonString(bytes);
    CheckRecords(bytes);
    CheckOptions(bytes);
    CheckListsAndPatterns(bytes);
    return 0;
}
