// Drives the whole run on one input: the bytes before the separator are the
// image, the bytes after it (if any) the signature file, which the checker
// of signature files reads too. An input may begin with a control line (see
// fuzz_input.h) that makes a chosen read call fail, chooses the signature
// reader's chunk marker and gives an argument text of its own, run among a
// few oddly named files planted beside the image. Beyond "no crash", it
// checks what every run and every check must look like, that the scanner's
// record of the image in each of its three formats reads back as the
// report's fields, that what the scanner says built the image names only
// what is in the file, and that every chunk marker reads the signature
// file alike; it aborts when not.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_tree.h"
#include "json_value.h"
#include "output/output.h"
#include "platform/platform.h"
#include "run/run.h"
#include "scan/scan.h"
#include "sigconv/check.h"
#include "signature/block_marks.h"
#include "signature/signature.h"
#include "signature/signature_file.h"

namespace {

using vexa_fuzz::Require;

constexpr std::string_view kBanner = "\r\nVexa - Quorvel v1.40b\r\n\r\n";

// Files planted beside the image, each holding the image's bytes when the
// input has a control line, so that an argument text may name them: names
// with wildcards, spaces, quotes, a dash, a dot, UTF-8 and a byte that is
// not, and files in folders (one holds a name with a star alone).
const char* const kPlantedFiles[] = {"*x",       "a b.exe",       "\"q\".exe", " lead.exe",
                                     "-",        ".hidden",       "[ab].exe",  "\xc3\xbcn\xc3\xaf.exe",
                                     "\xff.exe", "dir/inner.exe", "dir/*x",    "stars/*x"};

void WriteWhole(const char* name, std::string_view bytes) {
    FILE* file = std::fopen(name, "wb");
    Require(file != nullptr, "the input files can be written");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

void CheckOutput(const std::string& out, int result) {
    const std::string_view banner = kBanner;
    Require(out.compare(0, banner.size(), banner) == 0, "the output begins with the banner block");
    Require(EndsWith(out, "\r\n"), "the output ends with a line end");
    Require(result == 0 || result == 1, "the result code is 0 or 1");
    const std::string_view rest = std::string_view(out).substr(banner.size());
    if (result == 1) {
        const char* messages[] = {
            "Usage: Vexa <filename>\r\n",        "* Error: File not found!\r\n",
            "* Error: unable to open file!\r\n", "* Error: file too short to be a valid PE!\r\n",
            "* Error: file is not an EXE!\r\n",  "* Error: file is not a PE!\r\n"};
        bool known = false;
        for (const char* m : messages) known = known || rest == m;
        Require(known, "a failed run ends after exactly four lines");
        return;
    }
    // A name from the signature file never holds a CR, so the final line
    // starts after the last line end before the output's own last one.
    const std::size_t start = out.rfind("\r\n", out.size() - 3);
    Require(start != std::string::npos, "a report has more than one line");
    Require(out.compare(start + 2, 17, "Comp/Enc/Pack  : ") == 0,
            "a complete report ends with the identification line");
    Require(out.find("\r\n\r\nEntry Point RVA: ") != std::string::npos, "a report has its entry point");
}

// The code dump as the report shows it.
vexa::CodeDump ShownCode(const std::string& out) {
    vexa::CodeDump code{};
    const std::size_t at = out.rfind("\r\nCode dump      : ");
    Require(at != std::string::npos, "a report shows its code dump");
    const std::size_t first = at + 19, second = first + 48 + 2 + 17;
    for (std::size_t k = 0; k < vexa::kCodeDumpSize; ++k) {
        const std::size_t place = (k < 16 ? first + 3 * k : second + 3 * (k - 16));
        code[k] = static_cast<std::uint8_t>(std::strtoul(out.substr(place, 2).c_str(), nullptr, 16));
    }
    return code;
}

// The report's last line without its line end.
std::string LastLine(const std::string& out) {
    const std::size_t start = out.rfind("\r\n", out.size() - 3);
    return out.substr(start + 2, out.size() - start - 4);
}

// The final line by the plainest reading of the signature file: whole lines
// cut by the line-end rules, each parsed completely, scored in order.
std::string ReferenceFinalLine(std::string_view file, bool present, const vexa::CodeDump& code,
                               std::uint64_t* line_count = nullptr,
                               std::uint64_t* signature_count = nullptr) {
    std::string best = "Unknow!";
    std::uint64_t best_count = 0;
    vexa::SignaturePattern pattern;
    pattern.fill(' ');
    std::size_t pos = 0;
    while (present && pos < file.size() && file[pos] != '\x1A') {
        std::size_t end = pos;
        while (end < file.size() && file[end] != '\r' && file[end] != '\x1A') ++end;
        const std::optional<vexa::SignatureLine> line = vexa::ParseSignatureLine(file.substr(pos, end - pos));
        if (line_count != nullptr) *line_count += 1;
        if (line && signature_count != nullptr) *signature_count += 1;
        if (line) {
            vexa::BuildSignaturePattern(*line, code, pattern);
            const std::uint64_t count = vexa::MatchCount(*line, pattern, code);
            if (count > best_count) {
                best_count = count;
                // A name too long to hold is taken from the text itself.
                best = line->NameLength > line->Name.size()
                           ? std::string(file.substr(pos + static_cast<std::size_t>(line->NameOffset),
                                                     static_cast<std::size_t>(line->NameLength)))
                           : line->Name;
            }
        }
        if (end >= file.size() || file[end] == '\x1A') break;
        pos = end + 1;
        if (pos < file.size() && file[pos] == '\n') ++pos;
    }
    return "Comp/Enc/Pack  : " + best + "\r\n";
}

// The checker of signature files on the same bytes: it ends, counts lines
// and signatures as the plain reading does, and its findings add up.
void CheckChecker(std::string_view file) {
    const vexa::FileCheck check = vexa::CheckSignatureFile(file);
    std::uint64_t lines = 0, signatures = 0;
    ReferenceFinalLine(file, true, vexa::CodeDump{}, &lines, &signatures);
    Require(check.lines == lines, "the checker counts the lines the tool reads");
    Require(check.signatures == signatures, "the checker counts the signature lines the tool reads");
    // Every finding is an error, a warning or a note that a directive
    // allowed, and each kind has its own count.
    std::uint64_t errors = 0, warnings = 0, notes = 0;
    for (const vexa::Finding& finding : check.findings) {
        Require(finding.line >= 1 && finding.line <= lines + 1, "a finding names a line of the file");
        Require(finding.text.find_first_of("\r\n") == std::string::npos, "a finding is one line");
        Require(!(finding.error && finding.note), "a note is never an error");
        (finding.error ? errors : finding.note ? notes : warnings) += 1;
    }
    Require(check.errors == errors && check.warnings == warnings && check.allowed == notes,
            "the findings add up");
    const std::string report = vexa::CheckReport(check, "VEXA.SIG");
    Require(!report.empty() && report.back() == '\n', "the report ends with its summary line");
}

// The report's text after `label` on its line, or "" when it has no such
// line.
std::string ReportField(const std::string& out, const std::string& label) {
    const std::size_t at = out.find("\r\n" + label);
    if (at == std::string::npos) return "";
    const std::size_t start = at + 2 + label.size();
    return out.substr(start, out.find("\r\n", start) - start);
}

// A number of the report, "1A3Ch".
std::int64_t ReportHex(const std::string& text) {
    Require(!text.empty() && text.back() == 'h', "a report's number ends in h");
    return static_cast<std::int64_t>(std::strtoull(text.c_str(), nullptr, 16));
}

std::string ShownHex(const vexa::CodeDump& code) {
    return vexa::HexOfBytes(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
}

// A JSON text field's bytes: the _hex twin where the writer gave one.
std::string JsonBytes(const vexa_test::JsonValue& object, const std::string& key) {
    return object.Has(key + "_hex") ? vexa_fuzz::BytesOfHex(object[key + "_hex"].text) : object[key].text;
}

// The lines of the report, blank ones left out, between the line `heading`
// and the line that starts with `next`.
std::int64_t TableRows(const std::string& out, const std::string& heading, const std::string& next) {
    std::size_t at = out.find("\r\n" + heading + "\r\n");
    if (at == std::string::npos) return 0;
    at += heading.size() + 4;
    const std::size_t end = out.find("\r\n" + next, at - 2);
    Require(end != std::string::npos, "a table of the report ends where the next part begins");
    std::int64_t rows = 0;
    for (std::size_t line = at; line < end + 2;) {
        const std::size_t line_end = out.find("\r\n", line);
        if (line_end > line) ++rows;
        line = line_end + 2;
    }
    return rows;
}

std::int64_t Occurrences(const std::string& out, const std::string& text) {
    std::int64_t count = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++count;
    return count;
}

// The scanner's record in its three formats: the JSON object holds the
// report's fields, the CSV row reads back as the same fields, the text line
// as the same name or failure.
void CheckRecordFormats(const vexa::ScanRecord& record, const std::string& out, int result,
                        std::size_t image_size) {
    std::string json;
    vexa::AppendRecord(json, record, vexa::ScanFormat::Json);
    const vexa_test::JsonValue object = vexa_test::ParseJson(json);
    Require(object.kind == vexa_test::JsonValue::Kind::Object, "the JSON record parses as an object");
    Require(JsonBytes(object, "path") == "image.exe", "the JSON record names the image");
    Require(object["size"].number == static_cast<std::int64_t>(image_size), "the JSON record has the size");
    const std::string status = JsonBytes(object, "status");
    const std::string message = out.substr(kBanner.size(), out.size() - kBanner.size() - 2);
    Require(result == 0 ? status == vexa::kStatusOk : status == message, "the JSON status is the report's");

    std::string csv;
    vexa::AppendRecord(csv, record, vexa::ScanFormat::Csv);
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (;;) {
        fields.push_back(vexa_fuzz::ReadCsvField(csv, at));
        Require(at < csv.size(), "a CSV row ends in LF");
        if (csv[at] == '\n') break;
        Require(csv[at] == ',', "CSV fields are parted by commas");
        ++at;
    }
    Require(at + 1 == csv.size(), "a CSV record is one row");
    std::vector<std::string> columns;
    const std::string header = vexa::CsvHeader();
    for (std::size_t c = 0; c < header.size() && header[c] != '\n';) {
        columns.push_back(vexa_fuzz::ReadCsvField(header, c));
        if (header[c] == ',') ++c;
    }
    Require(fields.size() == columns.size(), "a CSV row has a field for every column");
    const auto csv_field = [&](const std::string& column) {
        for (std::size_t k = 0; k < columns.size(); ++k)
            if (columns[k] == column) return fields[k];
        Require(false, "the CSV header has the column");
        return std::string();
    };
    Require(csv_field("path") == "image.exe" && csv_field("status") == status &&
                csv_field("size") == std::to_string(image_size),
            "the CSV row reads back as the JSON record");

    std::string text;
    vexa::AppendRecord(text, record, vexa::ScanFormat::Text);
    Require(text.find('\n') == text.size() - 1, "a text record is one line");
    if (result != 0) {
        Require(text == "image.exe: " + message + "\n", "the text record shows the report's failure");
        return;
    }

    // A complete report: every field the report shows.
    const std::string types = ReportField(out, "Binary type: ");
    const std::string separator = " - Target machine: ";
    const std::size_t split = types.find(separator);
    Require(split != std::string::npos, "the report shows the binary type and the machine");
    const std::string alignment = ReportField(out, "Alignment: Section ");
    const std::size_t file_at = alignment.find(" - File "), base_at = alignment.find(" - Base of code ");
    Require(file_at != std::string::npos && base_at != std::string::npos, "the report shows the alignment");
    const std::string code_hex = ShownHex(ShownCode(out));
    const std::string kSectionHeading = "Section   V.Offset   V.Size   R.Offset   R.Size";
    // The listing's rows: a line per section and one per overlap warning,
    // counted where no section's name holds a line end of its own.
    // The warnings are counted in the listing alone: a name may say anything.
    const std::int64_t overlaps =
        Occurrences(out.substr(0, out.find("\r\nEntry Point RVA: ")), " overlap with previous section by ");
    bool plain_names = true;
    for (const vexa::SectionEntry& entry : record.found.sections)
        plain_names = plain_names && vexa::Name(entry).find_first_of("\r\n") == std::string::npos;
    const std::int64_t sections = plain_names
                                      ? TableRows(out, kSectionHeading, "Entry Point RVA: ") - overlaps
                                      : static_cast<std::int64_t>(record.found.sections.size());
    const std::int64_t directories = TableRows(out, "Data directories            Size", kSectionHeading);
    const std::string name = LastLine(out).substr(17);
    struct Expected {
        const char* column;
        std::string value;
    };
    const Expected expected[] = {
        {"binary_type", types.substr(0, split)},
        {"machine_name", types.substr(split + separator.size())},
        {"section_alignment", std::to_string(ReportHex(alignment.substr(0, file_at)))},
        {"file_alignment", std::to_string(ReportHex(alignment.substr(file_at + 8, base_at - file_at - 8)))},
        {"base_of_code", std::to_string(ReportHex(alignment.substr(base_at + 16)))},
        {"entry_rva", std::to_string(ReportHex(ReportField(out, "Entry Point RVA: ")))},
        {"code_dump", code_hex},
        {"sections", std::to_string(sections)},
        {"overlaps", std::to_string(overlaps)},
        {"signature", record.matched ? name : ""},
    };
    for (const Expected& field : expected) Require(csv_field(field.column) == field.value, field.column);
    Require(JsonBytes(object, "binary_type") == expected[0].value &&
                JsonBytes(object, "machine_name") == expected[1].value,
            "the JSON record has the report's types");
    for (std::size_t k = 2; k < 6; ++k)
        Require(std::to_string(object[expected[k].column].number) == expected[k].value,
                "the JSON record has the report's numbers");
    Require(object["code_dump"].text == code_hex, "the JSON record has the report's code");
    Require(static_cast<std::int64_t>(object["sections"].items.size()) == sections &&
                static_cast<std::int64_t>(object["overlaps"].items.size()) == overlaps &&
                static_cast<std::int64_t>(object["directories"].items.size()) == directories,
            "the JSON record has the report's sections, overlaps and directories");
    if (record.matched) {
        Require(JsonBytes(object, "signature") == name, "the JSON record has the report's name");
    } else {
        Require(object["signature"].kind == vexa_test::JsonValue::Kind::Null, "no name is null in JSON");
    }
    if (name.find_first_of("\r\n\\") == std::string::npos &&
        std::none_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
        Require(text == "image.exe: " + name + "\n", "the text record shows the report's name");
}

// vexa-scan's record of the same file, its signature file loaded once into
// memory: the same failure, or the same code and the same name, and each
// format reads back as the report.
void CheckScanner(const std::string& out, int result, const vexa::SignatureText& text,
                  std::size_t image_size) {
    vexa::ScanRecord record;
    vexa::ScanImage("image.exe", false, text, record);
    Require(record.found.opened, "the scanner opens the image");
    CheckRecordFormats(record, out, result, image_size);
    if (result != 0) {
        Require(!record.image && out.find(record.status) != std::string::npos,
                "the scanner fails a file with the report's message");
        return;
    }
    Require(record.image, "the scanner takes what the report takes");
    Require(record.found.code == ShownCode(out), "the scanner dumps the report's code");
    const std::string last = "Comp/Enc/Pack  : " + record.signature + "\r\n";
    Require(out.size() >= last.size() && out.compare(out.size() - last.size(), last.size(), last) == 0,
            "the scanner names what the report names");
}

// What built the image: every fact of the evidence is printable and names
// only what the file holds (each quoted text, each DLL, version and section
// named, each offset), the version is the file's own text or the table's
// release, and the record carries it in JSON and CSV.
void CheckToolchain(const std::string& image, const vexa::SignatureText& text) {
    vexa::ScanRecord record;
    vexa::ScanExtras extras;
    extras.toolchain = true;
    vexa::ScanImage("image.exe", false, text, record, extras);
    Require(record.toolchain_read == record.image,
            "the toolchain is read for every PE image and no other file");
    if (!record.image) return;
    const vexa::Toolchain& found = record.toolchain;
    const auto in_file = [&](std::string_view bytes) { return image.find(bytes) != std::string::npos; };
    const auto printable = [](std::string_view bytes) {
        return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
    };
    for (const std::string& fact : found.evidence) {
        Require(!fact.empty() && printable(fact), "every fact is printable text");
        // Each quoted text is the file's.
        for (std::size_t open = fact.find('"'); open != std::string::npos;) {
            const std::size_t close = fact.find('"', open + 1);
            Require(close != std::string::npos, "a fact's quotes are closed");
            Require(in_file(std::string_view(fact).substr(open + 1, close - open - 1)),
                    "a fact quotes only what the file holds");
            open = fact.find('"', close + 1);
        }
        for (const char* prefix : {"imports ", "Go build info: ", ".NET metadata version ", "section ",
                                   "Rust compiler path ", "manifest text "}) {
            const std::string_view lead(prefix);
            if (fact.compare(0, lead.size(), lead) != 0 || lead == "manifest text ") continue;
            Require(in_file(std::string_view(fact).substr(lead.size())), "a fact names what the file holds");
        }
        // Every position named lies inside the file.
        for (std::size_t at = fact.find(" at 0x"); at != std::string::npos;
             at = fact.find(" at 0x", at + 1)) {
            const unsigned long long offset = std::strtoull(fact.c_str() + at + 6, nullptr, 16);
            Require(offset < image.size(), "a fact's position lies inside the file");
        }
    }
    Require(!found.name.empty() || found.version.empty(), "a version comes with a name");
    Require(found.version.empty() || in_file(found.version) ||
                found.version.rfind("Visual Studio ", 0) == 0 || found.version.rfind("build ", 0) == 0,
            "the version is the file's text or the table's release");
    Require(found.name.find("x86") == std::string::npos && found.name.find("64-bit") == std::string::npos &&
                found.name.find("32-bit") == std::string::npos,
            "the name has no machine words");
    vexa::RecordFields fields;
    fields.toolchain = true;
    std::string json;
    vexa::AppendRecord(json, record, vexa::ScanFormat::Json, fields);
    const vexa_test::JsonValue object = vexa_test::ParseJson(json);
    const vexa_test::JsonValue& toolchain = object["toolchain"];
    Require(toolchain.kind == vexa_test::JsonValue::Kind::Object, "the JSON record has the toolchain");
    Require(toolchain["evidence"].items.size() == found.evidence.size(), "the JSON record has every fact");
    Require(JsonBytes(toolchain, "name") == found.name && JsonBytes(toolchain, "version") == found.version,
            "the JSON record has the toolchain's name and version");
    std::string csv;
    vexa::AppendRecord(csv, record, vexa::ScanFormat::Csv, fields);
    std::string last;
    std::size_t at = 0;
    std::vector<std::string> values;
    for (;;) {
        values.push_back(vexa_fuzz::ReadCsvField(csv, at));
        if (at >= csv.size() || csv[at] == '\n') break;
        ++at;
    }
    Require(values.size() >= 2 && values[values.size() - 2] == found.name && values.back() == found.version,
            "the CSV row ends with the toolchain's name and version");
}

// Every chunk marker this machine offers marks each block of the signature
// file alike, and the identification of `code` is the same with each.
void CheckMarkers(const vexa::SignatureText& text, const vexa::CodeDump& code) {
    vexa::ChunkMarker markers[3];
    const std::size_t count = vexa::AvailableChunkMarkers(markers);
    vexa::BlockMarks first, other;
    vexa::PrepareBlockMarks(first, vexa::kSignatureBlockSize);
    vexa::PrepareBlockMarks(other, vexa::kSignatureBlockSize);
    for (std::size_t at = 0; at < text.bytes.size() || at == 0; at += vexa::kSignatureBlockSize) {
        const std::size_t size = std::min(vexa::kSignatureBlockSize, text.bytes.size() - at);
        const std::uint8_t* block = text.bytes.data() + at;
        vexa::MarkBlockWith(first, block, size, markers[0]);
        for (std::size_t k = 1; k < count; ++k) {
            vexa::MarkBlockWith(other, block, size, markers[k]);
            Require(other.usable == first.usable && other.cr_marks == first.cr_marks &&
                        other.comma_marks == first.comma_marks,
                    "every chunk marker marks a block alike");
        }
        if (text.bytes.empty()) break;
    }
    bool first_matched = false;
    vexa::PreferChunkMarker(0);
    const std::string name = vexa::IdentifyName(text, code, first_matched);
    for (std::size_t k = 1; k < count; ++k) {
        bool matched = false;
        vexa::PreferChunkMarker(k);
        Require(vexa::IdentifyName(text, code, matched) == name && matched == first_matched,
                "every chunk marker identifies alike");
    }
    vexa::PreferChunkMarker(vexa::kFastestChunkMarker);
}

// The run again with read call `failing` failing: a report of the same
// shape, and the very same report when the run made fewer reads.
void CheckFailingRead(unsigned failing, const std::string& out) {
    if (failing == 0) return;
    std::string failed;
    vexa::Output output;
    output.capture = &failed;
    vexa::FailReadCall(failing);
    const int result = vexa::RunVexa("image.exe", output);
    const std::int64_t reads = vexa::ReadCallsSoFar();
    vexa::FailReadCall(0);
    vexa::FlushOutput(output);
    CheckOutput(failed, result);
    if (reads < static_cast<std::int64_t>(failing))
        Require(failed == out, "a read that never came changes nothing");
}

bool HoldsBytes(const std::string& name, std::string_view bytes) {
    struct stat info;
    if (stat(name.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size != static_cast<off_t>(bytes.size()))
        return false;
    FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    std::string held(bytes.size() + 1, '\0');
    const std::size_t got = std::fread(&held[0], 1, held.size(), file);
    std::fclose(file);
    return got == bytes.size() && std::string_view(held.data(), got) == bytes;
}

// Whether `name` names a plain file by the search's rules, read with the C
// library: wildcards only in the last component, matched as fnmatch does
// with every other byte quoted (so that brackets and backslashes stand for
// themselves) and a leading dot matched too; a name that ends in a slash
// stands for every entry of the folder; links followed, folders no match.
bool ReferenceExists(const std::string& name) {
    std::string pattern = name;
    if (!pattern.empty() && pattern.back() == '/') pattern += '*';
    const std::size_t slash = pattern.rfind('/');
    const std::string base = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    struct stat info;
    if (base.find_first_of("*?") == std::string::npos)
        return stat(pattern.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : pattern.substr(0, slash);
    std::string quoted;
    for (const char c : base) {
        if (c != '*' && c != '?') quoted += '\\';
        quoted += c;
    }
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) return false;
    bool found = false;
    for (const dirent* entry = readdir(dir); entry != nullptr && !found; entry = readdir(dir)) {
        const std::string entry_name = entry->d_name;
        if (entry_name == "." || entry_name == ".." || fnmatch(quoted.c_str(), entry_name.c_str(), 0) != 0)
            continue;
        found = stat((folder + "/" + entry_name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
    }
    closedir(dir);
    return found;
}

// The report through the process's own standard output, as the program's
// main routine writes it: the argument text cut at its spaces into the
// words a shell hands over and joined again, the report put on a file and
// on a full device. The file holds the captured report's bytes; on a full
// device the run fails with status 1 and one line that names the reason.
void CheckStandardOutput(std::string_view arguments, const std::string& other, int other_result) {
    std::vector<std::string> words;
    for (std::size_t at = 0; at < arguments.size();) {
        const std::size_t space = std::min(arguments.find(' ', at), arguments.size());
        if (space > at) words.emplace_back(arguments.substr(at, space - at));
        at = space + 1;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("vexa"));
    for (std::string& word : words) argv.push_back(word.data());
    const std::string text = vexa::ArgumentText(static_cast<int>(argv.size()), argv.data());
    std::string expected = other;
    int expected_result = other_result;
    if (text != arguments) {
        expected.clear();
        vexa::Output output;
        output.capture = &expected;
        expected_result = vexa::RunVexa(text, output);
        vexa::FlushOutput(output);
    }
    const std::filesystem::path& root = vexa_fuzz::TreeRoot();
    if (root.empty()) return;
    const std::string written = (root / "out").string();
    const std::string said = (root / "err").string();
    for (const vexa_fuzz::OutputTarget target :
         {vexa_fuzz::OutputTarget::File, vexa_fuzz::OutputTarget::Full}) {
        vexa_fuzz::Streams streams;
        const bool redirected = vexa_fuzz::Redirect(streams, "", target, written, said);
        vexa::PrepareOutput();
        int result = -1;
        if (redirected) {
            vexa::Output output;
            result = vexa::FinishRun(output, vexa::RunVexa(text, output));
        }
        vexa_fuzz::Restore(streams);
        // Only a system without a full device makes no run.
        if (!redirected) {
            Require(target == vexa_fuzz::OutputTarget::Full, "the streams can be put on files");
            continue;
        }
        if (target == vexa_fuzz::OutputTarget::File) {
            Require(result == expected_result, "a file as the output changes no status");
            Require(vexa_fuzz::ReadBack(said).empty(), "the report says nothing on standard error");
            Require(vexa_fuzz::ReadBack(written) == expected,
                    "standard output holds the captured report's bytes");
        } else {
            Require(result == 1, "a report lost on a full device fails the run");
            Require(vexa_fuzz::ReadBack(said) == "vexa: cannot write the output: No space left on device\n",
                    "a lost report is told in one line with the reason");
        }
    }
}

// The run on the input's own argument text: a usage message for no name,
// "not found" exactly when the search by the C library's rules finds no
// plain file, a failure to open for a name with wildcards that is found
// (such a name never opens), and for a file that holds the image's bytes
// the report of image.exe itself.
void CheckArguments(std::string_view arguments, std::string_view image, const std::string& out, int result) {
    std::string other;
    vexa::Output output;
    output.capture = &other;
    const int other_result = vexa::RunVexa(arguments, output);
    vexa::FlushOutput(output);
    CheckOutput(other, other_result);
    CheckStandardOutput(arguments, other, other_result);
    // The argument text as Windows hands it over, after the program's own
    // name, quoted or not: the cut gives it back without its leading spaces.
    const std::size_t first = arguments.find_first_not_of(' ');
    const std::string_view unspaced =
        arguments.substr(first == std::string_view::npos ? arguments.size() : first);
    Require(vexa::CutArgumentText("\"C:\\Program Files\\vexa.exe\" " + std::string(arguments)) == unspaced &&
                vexa::CutArgumentText("vexa.exe " + std::string(arguments)) == unspaced,
            "the cut of a command line gives back the argument text");
    const std::string cut = vexa::CutArgumentText(arguments);
    Require(EndsWith(arguments, cut), "the cut of a command line is an end of it");
    const std::string name = vexa::TrimFileName(arguments);
    const std::string failure = std::string(kBanner);
    if (name.empty()) {
        Require(other == failure + "Usage: Vexa <filename>\r\n", "no file name is a usage message");
        return;
    }
    // A NUL byte ends the name for the system.
    if (name.find('\0') != std::string::npos) return;
    const bool exists = ReferenceExists(name);
    Require(exists == (other != failure + "* Error: File not found!\r\n"),
            "a name is found exactly when the C library's search finds it");
    if (exists && (name.find_first_of("*?") != std::string::npos || name.back() == '/')) {
        Require(other == failure + "* Error: unable to open file!\r\n", "a name with wildcards never opens");
    } else if (HoldsBytes(name, image)) {
        Require(other == out && other_result == result, "a file with the image's bytes has its report");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vexa_fuzz::KeepSanitizerReports();
    // One private directory per process, removed when it exits: the run
    // reads the signature file from the current directory.
    Require(vexa_fuzz::WorkInOwnFolder("vexa-fuzz"), "a temporary directory can be made and entered");
    // What an argument text may name beside the planted files: a folder, an
    // empty one, a FIFO, a link loop and a dangling link.
    Require(mkdir("dir", 0700) == 0 && mkdir("empty", 0700) == 0 && mkdir("stars", 0700) == 0,
            "the folders can be made");
    Require(mkfifo("pipe.exe", 0600) == 0, "the FIFO can be made");
    Require(symlink("loop2", "loop1") == 0 && symlink("loop1", "loop2") == 0 &&
                symlink("missing", "dangling") == 0,
            "the links can be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vexa_fuzz::FuzzInput input = vexa_fuzz::SplitInput(data, size);
    WriteWhole("image.exe", input.image);
    if (input.has_signatures) {
        WriteWhole("VEXA.SIG", input.signatures);
    } else {
        unlink("VEXA.SIG");
    }
    if (input.has_control) {
        for (const char* name : kPlantedFiles) WriteWhole(name, input.image);
    }
    // The run, with the chunk marker the input chose.
    vexa::PreferChunkMarker(input.has_control ? input.marker_rank : vexa::kFastestChunkMarker);
    std::string out;
    vexa::Output output;
    output.capture = &out;
    const int result = vexa::RunVexa("image.exe", output);
    vexa::FlushOutput(output);
    CheckOutput(out, result);
    if (result == 0) {
        const std::string expected =
            ReferenceFinalLine(input.signatures, input.has_signatures, ShownCode(out));
        Require(out.size() >= expected.size() &&
                    out.compare(out.size() - expected.size(), expected.size(), expected) == 0,
                "the identification agrees with a plain whole-line reading of the signature file");
    }
    if (input.has_signatures) CheckChecker(input.signatures);
    vexa::SignatureText text;
    if (input.has_signatures) Require(vexa::LoadSignatureText("VEXA.SIG", text), "the signature file loads");
    CheckScanner(out, result, text, input.image.size());
    CheckToolchain(std::string(input.image), text);
    if (input.has_control) {
        CheckFailingRead(input.failing_read, out);
        CheckArguments(input.arguments, input.image, out, result);
    }
    // The code of the report, or the image's first bytes where it has none.
    vexa::CodeDump code{};
    if (result == 0) {
        code = ShownCode(out);
    } else {
        for (std::size_t k = 0; k < code.size() && k < input.image.size(); ++k)
            code[k] = static_cast<std::uint8_t>(input.image[k]);
    }
    if (input.has_signatures) CheckMarkers(text, code);
    vexa::PreferChunkMarker(vexa::kFastestChunkMarker);
    return 0;
}
