// A scan record as a CSV row of the scalar fields (RFC 4180).
#include <initializer_list>

#include "image/little_endian.h"
#include "output/format.h"
#include "scan/scan_fields.h"

namespace vexa {
namespace {

void AppendCsvNumbers(std::string& out, std::initializer_list<std::int64_t> values) {
    for (const std::int64_t value : values) {
        out += ',';
        AppendNumber(out, value);
    }
}

constexpr const char* kCsvColumns[] = {
    "path",           "size",         "status",      "reason",   "machine",
    "machine_name",   "subsystem",    "binary_type", "magic",    "section_alignment",
    "file_alignment", "base_of_code", "sections",    "overlaps", "dotnet",
    "entry_rva",      "code_dump",    "signature",   "verdict",
};

// The columns a run adds, after the report's.
constexpr const char* kHashColumns[] = {"sha256", "sha256_failure"};
constexpr const char* kExplainColumns[] = {"signature_line", "signature_score", "next_line", "next_score",
                                           "next_signature"};
constexpr const char* kToolchainColumns[] = {"toolchain", "toolchain_version"};

void AppendCsvExtras(std::string& out, const ScanRecord& r, const RecordFields& fields) {
    if (fields.hash) {
        out += ',';
        if (r.hashed) out += Sha256Hex(r.sha256);
        out += ',';
        if (!r.hashed) AppendCsvField(out, r.hash_failure);
    }
    if (fields.explain) {
        const bool best = r.image && r.explained && r.why.best.line != 0;
        const bool next = best && r.why.next.line != 0;
        out += ',';
        if (best) AppendNumber(out, static_cast<std::int64_t>(r.why.best.line));
        out += ',';
        if (best) AppendNumber(out, static_cast<std::int64_t>(r.why.best.count));
        out += ',';
        if (next) AppendNumber(out, static_cast<std::int64_t>(r.why.next.line));
        out += ',';
        if (next) AppendNumber(out, static_cast<std::int64_t>(r.why.next.count));
        out += ',';
        if (next) AppendCsvField(out, r.why.next.name);
    }
    if (fields.toolchain) {
        const bool read = r.image && r.toolchain_read;
        out += ',';
        if (read) AppendCsvField(out, r.toolchain.name);
        out += ',';
        if (read) AppendCsvField(out, r.toolchain.version);
    }
    out += '\n';
}

}  // namespace

void AppendCsv(std::string& out, const ScanRecord& r, const RecordFields& fields) {
    AppendCsvField(out, r.path);
    out += ',';
    if (r.found.length >= 0) AppendNumber(out, r.found.length);
    out += ',';
    AppendCsvField(out, r.status);
    out += ',';
    AppendCsvField(out, r.found.reason);
    if (!r.image) {
        // The image's columns stay empty.
        out += ",,,,,,,,,,,,,,,";
        out += VerdictWord(VerdictOf(r));
        AppendCsvExtras(out, r, fields);
        return;
    }
    const PeHeader& pe = r.found.pe;
    out += ',';
    AppendNumber(out, Machine(pe));
    out += ',';
    AppendCsvField(out, MachineName(Machine(pe)));
    out += ',';
    AppendNumber(out, Subsystem(pe));
    out += ',';
    AppendCsvField(out, SubsystemName(Subsystem(pe)));
    AppendCsvNumbers(out, {Magic(pe), SectionAlignment(pe), FileAlignment(pe), BaseOfCode(pe),
                           static_cast<std::int64_t>(r.found.sections.size()),
                           static_cast<std::int64_t>(SectionOverlaps(r.found.sections).size())});
    out += r.runtime_header ? ",true," : ",false,";
    AppendNumber(out, AddressOfEntryPoint(pe));
    out += ',';
    out += CodeHex(r.found.code);
    out += ',';
    if (r.matched) AppendCsvField(out, r.signature);
    out += ',';
    out += VerdictWord(VerdictOf(r));
    AppendCsvExtras(out, r, fields);
}

std::string CsvHeader(const RecordFields& fields) {
    std::string header;
    const auto add = [&](const char* column) {
        if (!header.empty()) header += ',';
        header += column;
    };
    for (const char* column : kCsvColumns) add(column);
    if (fields.hash) {
        for (const char* column : kHashColumns) add(column);
    }
    if (fields.explain) {
        for (const char* column : kExplainColumns) add(column);
    }
    if (fields.toolchain) {
        for (const char* column : kToolchainColumns) add(column);
    }
    return header + "\n";
}

}  // namespace vexa
