// The three formats of a scan record: the text line, a JSON object on one
// line, and a CSV row of the scalar fields.
#include <cstdio>
#include <initializer_list>

#include "image/little_endian.h"
#include "output/format.h"
#include "scan/scan.h"

namespace vexa {
namespace {

constexpr std::size_t kRuntimeHeaderIndex = 14;

void AppendNumber(std::string& out, std::int64_t value) { out += std::to_string(value); }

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

void AppendCsvNumbers(std::string& out, std::initializer_list<std::int64_t> values) {
    for (const std::int64_t value : values) {
        out += ',';
        AppendNumber(out, value);
    }
}

std::string DirectoryLabel(std::size_t index) {
    std::string name = DirectoryName(index);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string CodeHex(const CodeDump& code) {
    return HexOfBytes(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
}

void AppendJson(std::string& out, const ScanRecord& r) {
    out += '{';
    AppendJsonText(out, "path", r.path);
    out += ',';
    if (r.size >= 0) {
        AppendJsonNumber(out, "size", r.size);
    } else {
        out += "\"size\":null";
    }
    out += ',';
    AppendJsonText(out, "status", r.status);
    if (!r.reason.empty()) {
        out += ',';
        AppendJsonText(out, "reason", r.reason);
    }
    if (!r.image) {
        out += "}\n";
        return;
    }
    const PeHeader& pe = r.pe;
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
    bool dotnet = false;
    for (std::size_t i = 0; i < kDataDirectoryCount; ++i) {
        // The table's rule: sizes are signed, only positive ones are listed.
        const std::int32_t size = SignedOf(DataDirectorySize(pe, i));
        if (size <= 0) continue;
        if (i == kRuntimeHeaderIndex) dotnet = true;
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
    out += "],\"dotnet\":";
    out += dotnet ? "true" : "false";
    out += ",\"sections\":[";
    std::string storage;
    for (std::size_t i = 0; i < r.sections.size(); ++i) {
        const SectionEntry& entry = r.sections[i];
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
    for (const SectionOverlap& overlap : SectionOverlaps(r.sections)) {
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
    out += CodeHex(r.code);
    out += "\",";
    if (r.matched) {
        AppendJsonText(out, "signature", r.signature);
    } else {
        out += "\"signature\":null";
    }
    out += "}\n";
}

constexpr const char* kCsvColumns[] = {
    "path",           "size",         "status",      "reason",   "machine",
    "machine_name",   "subsystem",    "binary_type", "magic",    "section_alignment",
    "file_alignment", "base_of_code", "sections",    "overlaps", "dotnet",
    "entry_rva",      "code_dump",    "signature",
};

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
    bool dotnet = false;
    for (std::size_t i = 0; i < kDataDirectoryCount; ++i) {
        if (i == kRuntimeHeaderIndex && SignedOf(DataDirectorySize(pe, i)) > 0) dotnet = true;
    }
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

void AppendText(std::string& out, const ScanRecord& r) {
    AppendTextField(out, r.path);
    out += ": ";
    if (r.image) {
        AppendTextField(out, r.signature);
    } else {
        AppendTextField(out, r.status);
        if (!r.reason.empty()) {
            out += " (";
            AppendTextField(out, r.reason);
            out += ')';
        }
    }
    out += '\n';
}

}  // namespace

void AppendRecord(std::string& out, const ScanRecord& record, ScanFormat format) {
    switch (format) {
        case ScanFormat::Text: AppendText(out, record); return;
        case ScanFormat::Json: AppendJson(out, record); return;
        case ScanFormat::Csv: AppendCsv(out, record); return;
    }
}

std::string CsvHeader() {
    std::string header;
    for (const char* column : kCsvColumns) {
        if (!header.empty()) header += ',';
        header += column;
    }
    return header + "\n";
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            return false;
        }
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            value = (value << 6) | (next & 0x3Fu);
        }
        // No overlong forms, no surrogates, nothing past U+10FFFF.
        if ((length == 3 && value < 0x800) || (length == 4 && value < 0x10000)) return false;
        if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return false;
        i += length;
    }
    return true;
}

namespace {

// The length of the valid UTF-8 sequence at bytes[i], or 0 for a byte that
// begins none.
std::size_t ValidSequenceAt(std::string_view bytes, std::size_t i) {
    for (std::size_t length = 2; length <= 4 && i + length <= bytes.size(); ++length) {
        if (IsValidUtf8(bytes.substr(i, length))) return length;
    }
    return 0;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
    out += '"';
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char ch = static_cast<unsigned char>(bytes[i]);
        if (ch >= 0x80) {
            const std::size_t length = ValidSequenceAt(bytes, i);
            if (length == 0) {
                out += "\\ufffd";
                ++i;
            } else {
                out.append(bytes.data() + i, length);
                i += length;
            }
            continue;
        }
        switch (ch) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (ch < 0x20 || ch == 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", ch);
                    out += escape;
                } else {
                    out += static_cast<char>(ch);
                }
        }
        ++i;
    }
    out += '"';
}

void AppendCsvField(std::string& out, std::string_view bytes) {
    const bool quoted = bytes.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!bytes.empty() && (bytes.front() == ' ' || bytes.back() == ' '));
    if (!quoted) {
        out.append(bytes.data(), bytes.size());
        return;
    }
    out += '"';
    for (const char ch : bytes) {
        if (ch == '"') out += '"';
        out += ch;
    }
    out += '"';
}

void AppendTextField(std::string& out, std::string_view bytes) { AppendControlEscaped(out, bytes); }

std::string HexOfBytes(std::string_view bytes) {
    std::string hex;
    AppendHexBytes(hex, bytes);
    return hex;
}

}  // namespace vexa
