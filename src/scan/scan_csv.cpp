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
    "entry_rva",      "code_dump",    "signature",
};

}  // namespace

void AppendCsv(std::string& out, const ScanRecord& r) {
    AppendCsvField(out, r.path);
    out += ',';
    if (r.size >= 0) AppendNumber(out, r.size);
    out += ',';
    AppendCsvField(out, r.status);
    out += ',';
    AppendCsvField(out, r.reason);
    if (!r.image) {
        // The image's columns stay empty.
        out += ",,,,,,,,,,,,,,\n";
        return;
    }
    const PeHeader& pe = r.pe;
    const bool dotnet = IsDotNet(pe);
    out += ',';
    AppendNumber(out, Machine(pe));
    out += ',';
    AppendCsvField(out, MachineName(Machine(pe)));
    out += ',';
    AppendNumber(out, Subsystem(pe));
    out += ',';
    AppendCsvField(out, SubsystemName(Subsystem(pe)));
    AppendCsvNumbers(out, {Magic(pe), SectionAlignment(pe), FileAlignment(pe), BaseOfCode(pe),
                           static_cast<std::int64_t>(r.sections.size()),
                           static_cast<std::int64_t>(SectionOverlaps(r.sections).size())});
    out += dotnet ? ",true," : ",false,";
    AppendNumber(out, AddressOfEntryPoint(pe));
    out += ',';
    out += CodeHex(r.code);
    out += ',';
    if (r.matched) AppendCsvField(out, r.signature);
    out += '\n';
}

std::string CsvHeader() {
    std::string header;
    for (const char* column : kCsvColumns) {
        if (!header.empty()) header += ',';
        header += column;
    }
    return header + "\n";
}

}  // namespace vexa
