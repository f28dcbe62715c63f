// What the three formats of a scan record share: the choice among them,
// the fields they derive from the report's records, and the escaping of
// text in JSON, CSV and the text format.
#include <cstdio>

#include "image/little_endian.h"
#include "output/format.h"
#include "scan/scan_fields.h"

namespace vexa {

// Takes off the padding that DirectoryName adds for the table, so index 6 gives "Debug" without
// its 15 spaces.
std::string DirectoryLabel(std::size_t index) {
    std::string name = DirectoryName(index);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

std::string CodeHex(const CodeDump& code) {
    return HexOfBytes(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()));
}

std::string Sha256Hex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

std::string ToolchainText(const Toolchain& toolchain) {
    if (toolchain.version.empty() || toolchain.name.find(toolchain.version) != std::string::npos) {
        return toolchain.name;
    }
    return toolchain.name + " " + toolchain.version;
}

void AppendRecord(std::string& out, const ScanRecord& record, ScanFormat format, const RecordFields& fields) {
    switch (format) {
        case ScanFormat::Text: AppendText(out, record, fields); return;
        case ScanFormat::Json: AppendJson(out, record, fields); return;
        case ScanFormat::Csv: AppendCsv(out, record, fields); return;
    }
}

// Decodes each sequence to its code point, because the byte patterns alone do not reveal overlong
// forms or surrogates. Empty input counts as valid.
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
        // C0h and C1h could begin only overlong forms, so they are refused here and the range test
        // below needs no case for two bytes. Leads above F4h would pass U+10FFFF.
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
        // Refuses a sequence cut off by the end of the input, and keeps bytes[i + k] in range in
        // the loop below.
        if (bytes.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0u) != 0x80u) return false;
            // Each following byte adds six bits: E2h 82h ACh goes from 2h to 82h to 20ACh.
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
    // Starts at two bytes because the caller asks only about bytes of 80h and above; two ASCII
    // characters would pass as one sequence. The shortest match is the right one, since the lead
    // byte fixes the length.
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
                // Moves on by one byte only, so a valid character after a broken sequence
                // survives: E2h 82h 41h gives two replacements and then "A".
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
                // JSON requires escapes below 20h; 7Fh is escaped as well. The result is six
                // characters, which fit in the buffer with the terminating zero.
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
    // The emptiness test must come before front() and back(), which are undefined on an empty
    // view. An empty field is written without quotes.
    const bool quoted = bytes.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!bytes.empty() && (bytes.front() == ' ' || bytes.back() == ' '));
    if (!quoted) {
        out.append(bytes.data(), bytes.size());
        return;
    }
    out += '"';
    for (const char ch : bytes) {
        // Doubles a quote by writing one ahead of it: a"b becomes "a""b".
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
