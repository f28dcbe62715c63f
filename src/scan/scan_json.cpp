// A scan record as one JSON object on one line, every field of the report.
#include <initializer_list>

#include "image/little_endian.h"
#include "output/format.h"
#include "scan/scan_fields.h"

namespace vexa {
namespace {

// The section name without the 00h bytes that pad it: padding them back to
// eight bytes gives the raw name the listing prints.
std::string_view SectionName(const SectionEntry& entry, std::string& storage) {
    storage = Name(entry);
    std::size_t length = storage.size();
    while (length > 0 && storage[length - 1] == '\0') --length;
    return std::string_view(storage).substr(0, length);
}

// A JSON text field, with its _hex twin when the bytes are not UTF-8.
void AppendJsonText(std::string& out, const char* key, std::string_view bytes) {
    out += '"';
    out += key;
    out += "\":";
    AppendJsonString(out, bytes);
    if (!IsValidUtf8(bytes)) {
        out += ",\"";
        out += key;
        out += "_hex\":\"";
        out += HexOfBytes(bytes);
        out += '"';
    }
}

void AppendJsonNumber(std::string& out, const char* key, std::int64_t value) {
    out += '"';
    out += key;
    out += "\":";
    AppendNumber(out, value);
}

// Runs of numeric fields, each after a comma: the header's and a section's

// numbers in JSON, and the header's numbers and the counts in CSV.
struct JsonNumberField {
    const char* key;
    std::int64_t value;
};

void AppendJsonNumbers(std::string& out, std::initializer_list<JsonNumberField> fields) {
    for (const JsonNumberField& field : fields) {
        out += ',';
        AppendJsonNumber(out, field.key, field.value);
    }
}

// Why an image got its name.
void AppendJsonExplain(std::string& out, const ScanRecord& r) {
    if (!r.explained || r.why.best.line == 0) {
        out += ",\"explain\":null";
        return;
    }
    out += ",\"explain\":{";
    AppendJsonNumber(out, "line", static_cast<std::int64_t>(r.why.best.line));
    out += ',';
    AppendJsonNumber(out, "score", static_cast<std::int64_t>(r.why.best.count));
    if (r.why.next.line != 0) {
        out += ",\"next\":{";
        AppendJsonNumber(out, "line", static_cast<std::int64_t>(r.why.next.line));
        out += ',';
        AppendJsonNumber(out, "score", static_cast<std::int64_t>(r.why.next.count));
        out += ',';
        AppendJsonText(out, "signature", r.why.next.name);
        out += '}';
    } else {
        out += ",\"next\":null";
    }
    out += '}';
}

// The fields a run adds, after the report's: the hash of every file read,
// why an image got its name, and what built it.
void AppendJsonExtras(std::string& out, const ScanRecord& r, const RecordFields& fields) {
    if (fields.hash) {
        if (r.hashed) {
            out += ",\"sha256\":\"" + Sha256Hex(r.sha256) + "\"";
        } else {
            out += ",\"sha256\":null";
            if (!r.hash_failure.empty()) {
                out += ',';
                AppendJsonText(out, "sha256_failure", r.hash_failure);
            }
        }
    }
    if (fields.explain && r.image) AppendJsonExplain(out, r);
    if (fields.toolchain && r.image && r.toolchain_read) {
        out += ",\"toolchain\":{";
        if (!r.toolchain.name.empty()) {
            AppendJsonText(out, "name", r.toolchain.name);
            out += ',';
        }
        if (!r.toolchain.version.empty()) {
            AppendJsonText(out, "version", r.toolchain.version);
            out += ',';
        }
        out += "\"evidence\":[";
        for (std::size_t i = 0; i < r.toolchain.evidence.size(); ++i) {
            if (i > 0) out += ',';
            AppendJsonString(out, r.toolchain.evidence[i]);
        }
        out += "]}";
    }
}

}  // namespace

void AppendJson(std::string& out, const ScanRecord& r, const RecordFields& fields) {
    out += '{';
    AppendJsonText(out, "path", r.path);
    out += ',';
    if (r.found.length >= 0) {
        AppendJsonNumber(out, "size", r.found.length);
    } else {
        out += "\"size\":null";
    }
    out += ',';
    AppendJsonText(out, "status", r.status);
    if (!r.found.reason.empty()) {
        out += ',';
        AppendJsonText(out, "reason", r.found.reason);
    }
    // The words --only takes.
    out += ",\"verdict\":\"";
    out += VerdictWord(VerdictOf(r));
    out += '"';
    if (!r.image) {
        AppendJsonExtras(out, r, fields);
        out += "}\n";
        return;
    }
    const PeHeader& pe = r.found.pe;
    out += ',';
    AppendJsonNumber(out, "machine", Machine(pe));
    out += ',';
    AppendJsonText(out, "machine_name", MachineName(Machine(pe)));
    out += ',';
    AppendJsonNumber(out, "subsystem", Subsystem(pe));
    out += ',';
    AppendJsonText(out, "binary_type", SubsystemName(Subsystem(pe)));
    AppendJsonNumbers(out, {{"magic", Magic(pe)},
                            {"section_alignment", SectionAlignment(pe)},
                            {"file_alignment", FileAlignment(pe)},
                            {"base_of_code", BaseOfCode(pe)}});
    out += ",\"directories\":[";
    bool first = true;
    for (std::size_t i = 0; i < kDataDirectoryCount; ++i) {
        // The table's rule: sizes are signed, only positive ones are listed.
        const std::int32_t size = SignedOf(DataDirectorySize(pe, i));
        if (size <= 0) continue;
        if (!first) out += ',';
        first = false;
        out += '{';
        AppendJsonNumber(out, "index", static_cast<std::int64_t>(i));
        out += ',';
        AppendJsonText(out, "name", DirectoryLabel(i));
        out += ',';
        AppendJsonNumber(out, "size", size);
        out += '}';
    }
    // The directories keep the report's reading; "dotnet" is the image's own.
    out += "],\"dotnet\":";
    out += r.runtime_header ? "true" : "false";
    out += ",\"sections\":[";
    std::string storage;
    for (std::size_t i = 0; i < r.found.sections.size(); ++i) {
        const SectionEntry& entry = r.found.sections[i];
        if (i > 0) out += ',';
        out += '{';
        AppendJsonText(out, "name", SectionName(entry, storage));
        AppendJsonNumbers(out, {{"virtual_address", VirtualAddress(entry)},
                                {"virtual_size", VirtualSize(entry)},
                                {"raw_offset", PointerToRawData(entry)},
                                {"raw_size", SizeOfRawData(entry)}});
        out += '}';
    }
    out += "],\"overlaps\":[";
    first = true;
    for (const SectionOverlap& overlap : SectionOverlaps(r.found.sections)) {
        if (!first) out += ',';
        first = false;
        out += '{';
        AppendJsonNumber(out, "section", static_cast<std::int64_t>(overlap.section));
        out += overlap.in_file ? ",\"kind\":\"real\"," : ",\"kind\":\"virtual\",";
        AppendJsonNumber(out, "bytes", overlap.bytes);
        out += '}';
    }
    out += "],";
    AppendJsonNumber(out, "entry_rva", AddressOfEntryPoint(pe));
    out += ",\"code_dump\":\"";
    out += CodeHex(r.found.code);
    out += "\",";
    if (r.matched) {
        AppendJsonText(out, "signature", r.signature);
    } else {
        out += "\"signature\":null";
    }
    AppendJsonExtras(out, r, fields);
    out += "}\n";
}

}  // namespace vexa
