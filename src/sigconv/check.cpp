// The checker reads the file as the tool does: lines end at CR (a CR LF is
// one line end), a lone LF is an ordinary byte, 1Ah ends the data. Each line
// goes through the tool's own parser, and the tokens of its byte list are
// read by the tool's token rules; what the checker adds is the telling of
// where a line's text and its reading part ways.
#include "sigconv/check.h"

#include <array>
#include <unordered_map>

#include "companion/shown_text.h"
#include "output/format.h"
#include "signature/line_rules.h"
#include "signature/signature.h"

namespace vexa {
namespace {

std::string_view TrimSpaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string Hex2(unsigned value) { return HexText(value, 2) + "h"; }

// A token or name as a message shows it.
std::string Shown(std::string_view text, std::size_t most = 40) { return QuotedText(text, most); }

// A line as the shadow test keeps it: its shape, its number and its name.
struct Shape {
    LineShape line_shape;
    std::uint64_t line = 0;
    std::string_view name;  // in the checked text, for the message
};

Shape ShapeOf(const SignatureLine& parsed, std::uint64_t line, std::string_view name) {
    return Shape{ShapeOfLine(parsed), line, name};
}

std::string FixedKey(const Shape& shape) {
    // The positions as four bytes, then the fixed bytes in order.
    const LineShape& s = shape.line_shape;
    std::string key;
    for (std::size_t k = 0; k < 4; ++k) key += static_cast<char>(s.fixed >> (8 * k) & 0xFFu);
    for (std::size_t j = 0; j < kCodeDumpSize; ++j) {
        if ((s.fixed >> j & 1u) != 0) key += static_cast<char>(s.bytes[j]);
    }
    return key;
}

struct ShadowIndex {
    // Lines by their exact fixed bytes: the one of most tokens.
    std::unordered_map<std::string, Shape> exact;
    // The latest lines by their first fixed byte, position and value.
    std::vector<std::vector<Shape>> latest = std::vector<std::vector<Shape>>(kCodeDumpSize * 256);
    std::vector<std::size_t> next = std::vector<std::size_t>(kCodeDumpSize * 256, 0);
};

const Shape* FindShadow(ShadowIndex& index, const Shape& shape) {
    const auto same = index.exact.find(FixedKey(shape));
    const std::uint64_t count = shape.line_shape.count;
    if (same != index.exact.end() && same->second.line_shape.count >= count) return &same->second;
    Shape none;
    const auto loose = index.exact.find(FixedKey(none));  // lines of wildcards only
    if (loose != index.exact.end() && loose->second.line_shape.count >= count) return &loose->second;
    const LineShape& s = shape.line_shape;
    for (std::size_t j = 0; j < kCodeDumpSize; ++j) {
        if ((s.fixed >> j & 1u) == 0) continue;
        for (const Shape& earlier : index.latest[j * 256 + s.bytes[j]]) {
            if (BeatsWhereverItMatches(earlier.line_shape, s, false)) return &earlier;
        }
    }
    return nullptr;
}

void AddShape(ShadowIndex& index, const Shape& shape) {
    const std::string key = FixedKey(shape);
    const auto same = index.exact.find(key);
    if (same == index.exact.end()) {
        index.exact.emplace(key, shape);
    } else if (shape.line_shape.count > same->second.line_shape.count) {
        same->second = shape;
    }
    const LineShape& s = shape.line_shape;
    if (s.fixed == 0) return;
    std::size_t first = 0;
    while ((s.fixed >> first & 1u) == 0) ++first;
    const std::size_t bucket = first * 256 + s.bytes[first];
    std::vector<Shape>& ring = index.latest[bucket];
    if (ring.size() < kShadowCandidates) {
        ring.push_back(shape);
    } else {
        ring[index.next[bucket]] = shape;
        index.next[bucket] = (index.next[bucket] + 1) % kShadowCandidates;
    }
}

void Report(FileCheck& check, Finding finding) {
    if (check.sink) {
        check.sink(finding);
    } else {
        check.findings.push_back(std::move(finding));
    }
}

void Add(FileCheck& check, std::uint64_t line, bool error, std::string text) {
    (error ? check.errors : check.warnings) += 1;
    Report(check, Finding{line, error, false, std::move(text)});
}

void AddNote(FileCheck& check, std::uint64_t line, std::string text) {
    check.allowed += 1;
    Report(check, Finding{line, false, true, std::move(text)});
}

// A "#check:" directive waiting for the line after it: its line, and the
// reason when it allows that line's few fixed bytes (empty when it is
// malformed, which has been said).
struct Directive {
    std::uint64_t line = 0;
    std::string reason;
};

bool StartsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// Reads a directive line; a malformed one gets its warning and allows
// nothing.
Directive ReadDirective(FileCheck& check, std::uint64_t line, std::string_view text) {
    Directive directive;
    directive.line = line;
    const std::string_view rest = TrimSpaces(text.substr(kCheckDirective.size()));
    if (!StartsWith(rest, kAllowFewFixed)) {
        Add(check, line, false,
            "unknown #check directive " + Shown(rest) +
                ": the one known is \"#check: allow few-fixed: " + "REASON\"");
        return directive;
    }
    const std::string_view reason = TrimSpaces(rest.substr(kAllowFewFixed.size()));
    if (reason.empty()) {
        Add(check, line, false, "the #check directive gives no reason: it allows nothing");
        return directive;
    }
    directive.reason = std::string(reason);
    return directive;
}

// Says that a directive found no line to allow.
void UnusedDirective(FileCheck& check, const Directive& directive, const std::string& why) {
    Add(check, directive.line, false, "the #check directive allows nothing: " + why);
}

std::size_t HexRun(std::string_view token) {
    std::size_t run = 0;
    while (run < token.size() && kHexDigits.value[static_cast<unsigned char>(token[run])] != kNotAHexDigit)
        ++run;
    return run;
}

void CheckTokens(FileCheck& check, std::uint64_t line, std::string_view list) {
    std::size_t position = 0, start = 0;
    for (;;) {
        const std::size_t space = list.find(' ', start);
        const std::string_view token =
            list.substr(start, space == std::string_view::npos ? space : space - start);
        ++position;
        const auto where = [&] { return "token " + std::to_string(position) + " " + Shown(token); };
        if (token.empty()) {
            if (!list.empty())
                Add(check, line, false,
                    "empty token " + std::to_string(position) + " (two spaces) is a wildcard");
        } else if (!IsWildcardToken(token)) {
            const std::size_t run = HexRun(token);
            const auto reads = [&] { return "reads as " + Hex2(TokenByte(token)); };
            if (token.find('\t') != std::string_view::npos) {
                Add(check, line, true,
                    where() + ": a tab does not separate tokens; it is one token that " + reads());
            } else if (run < token.size()) {
                Add(check, line, true,
                    where() + " holds " + Shown(token.substr(run, 1)) + ", not a hexadecimal digit: it " +
                        reads());
            } else if (run != 2) {
                Add(check, line, false,
                    where() + " has " + std::to_string(run) + (run == 1 ? " digit" : " digits") + ": it " +
                        reads());
            }
        }
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
}

// `directive`, when set, is the directive on the line before, for this one.
void CheckLine(FileCheck& check, ShadowIndex& index, std::uint64_t line, std::string_view text,
               bool one_line_file, const Directive* directive) {
    const std::optional<SignatureLine> parsed = ParseSignatureLine(text);
    if (!parsed) {  // empty or a comment
        if (directive != nullptr) {
            UnusedDirective(check, *directive,
                            "line " + std::to_string(line) + ", just after it, is no signature line");
        }
        return;
    }
    check.signatures += 1;
    if (one_line_file) return;  // the error on the whole file says it all
    const std::size_t fixed = FixedByteCount(ShapeOfLine(*parsed));
    const bool few = fixed > 0 && fixed < kMinFixedBytes;
    if (directive != nullptr && !few && !directive->reason.empty()) {
        UnusedDirective(check, *directive,
                        "line " + std::to_string(line) + " has " + std::to_string(fixed) +
                            (fixed == 1 ? " fixed byte" : " fixed bytes"));
    }
    if (text.find('\n') != std::string_view::npos) {
        Add(check, line, true, "a lone LF (0Ah) ends no line: the text after it belongs to this line");
    }
    // Name and byte list by the parser's rules: the first comma parts
    // them, and a line without one is both.
    const std::string_view trimmed = TrimSpaces(text);
    const std::size_t comma = trimmed.find(',');
    std::string_view name = trimmed, list = trimmed;
    if (comma == std::string_view::npos) {
        Add(check, line, false, "no comma: the whole line is both the name and the byte list");
    } else {
        name = TrimSpaces(trimmed.substr(0, comma));
        list = TrimSpaces(trimmed.substr(comma + 1));
    }
    if (name.empty()) Add(check, line, false, "the name is empty");
    for (const char ch : name) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            Add(check, line, false,
                "the name holds the control byte " + Hex2(byte) + ", which reaches the terminal raw");
            break;
        }
    }
    CheckTokens(check, line, list);
    if (parsed->TokenCount > kCodeDumpSize) {
        Add(check, line, false,
            std::to_string(parsed->TokenCount) + " tokens: the " +
                std::to_string(parsed->TokenCount - kCodeDumpSize) + " past 32 count without being compared");
    }
    const Shape shape = ShapeOf(*parsed, line, name);
    if (fixed == 0) {
        Add(check, line, false,
            "only wildcards: it scores " + std::to_string(parsed->TokenCount) + " for any code");
    } else if (few && directive != nullptr && !directive->reason.empty()) {
        AddNote(check, line,
                "only " + std::to_string(fixed) + (fixed == 1 ? " fixed byte" : " fixed bytes") +
                    ", allowed by line " + std::to_string(directive->line) + ": " +
                    Shown(directive->reason, 200));
    } else if (few) {
        Add(check, line, false,
            "only " + std::to_string(fixed) + (fixed == 1 ? " fixed byte" : " fixed bytes") +
                ": it claims unrelated files");
    }
    if (const Shape* earlier = FindShadow(index, shape)) {
        Add(check, line, false,
            "never wins: line " + std::to_string(earlier->line) + " (" + Shown(earlier->name, 60) +
                ") matches wherever it does and scores at least as much");
    } else {
        AddShape(index, shape);
    }
}

}  // namespace

FileCheck CheckSignatureFile(std::string_view data) {
    FileCheck check;
    CheckSignatureFile(data, check);
    return check;
}

void CheckSignatureFile(std::string_view data, FileCheck& check) {
    const std::string_view read = SignatureData(data);
    TextShape text_shape;
    FeedTextShape(text_shape, reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    const bool one_line_file =
        read.find('\r') == std::string_view::npos && read.find('\n') != std::string_view::npos;
    if (one_line_file) {
        Add(check, 1, true,
            "LF bytes but no CR: the whole file is read as one line (lines must end in CR LF)");
    } else if (text_shape.byte_order_mark) {
        Add(check, 1, false,
            "the file begins with a UTF-8 byte-order mark (EF BB BF): line 1 begins with those three bytes, "
            "so a comment there is no comment and a name there begins with them (save the file without it)");
    }
    ShadowIndex index;
    std::size_t pos = 0;
    std::uint64_t line = 0;
    Directive directive;
    bool pending = false;  // a directive on the line before
    std::string_view text;
    while (NextSignatureLine(read, pos, text)) {
        ++line;
        CheckLine(check, index, line, text, one_line_file, pending ? &directive : nullptr);
        pending = !one_line_file && StartsWith(TrimSpaces(text), kCheckDirective);
        if (pending) directive = ReadDirective(check, line, TrimSpaces(text));
    }
    if (pending) UnusedDirective(check, directive, "no line follows it");
    check.lines = line;
    if (data.empty()) Add(check, 1, false, "the file is empty: it names nothing, and every name is Unknow!");
    const std::size_t ctrl_z = read.size();
    if (ctrl_z < data.size() && ctrl_z + 1 < data.size()) {
        // The 1Ah stands on the line being read, or starts the next one.
        const bool starts_line = ctrl_z == 0 || data[ctrl_z - 1] == '\r' ||
                                 (ctrl_z >= 2 && data[ctrl_z - 1] == '\n' && data[ctrl_z - 2] == '\r');
        const std::uint64_t at = starts_line ? line + 1 : line;
        Add(check, at, true,
            "a 1Ah byte ends the data: the " + std::to_string(data.size() - ctrl_z - 1) +
                " bytes after it are never read");
    }
}

std::string FindingLine(const Finding& finding, std::string_view file) {
    return std::string(file) + ":" + std::to_string(finding.line) +
           (finding.error  ? ": error: "
            : finding.note ? ": note: "
                           : ": warning: ") +
           finding.text + "\n";
}

std::string CheckReport(const FileCheck& check, std::string_view file) {
    std::string report;
    for (const Finding& finding : check.findings) report += FindingLine(finding, file);
    return report + CheckSummary(check);
}

std::string CheckSummary(const FileCheck& check) {
    return std::to_string(check.lines) + (check.lines == 1 ? " line, " : " lines, ") +
           std::to_string(check.signatures) + (check.signatures == 1 ? " signature, " : " signatures, ") +
           std::to_string(check.errors) + (check.errors == 1 ? " error, " : " errors, ") +
           std::to_string(check.warnings) + (check.warnings == 1 ? " warning" : " warnings") +
           (check.allowed == 0   ? ""
            : check.allowed == 1 ? ", 1 allowed by a #check directive"
                                 : ", " + std::to_string(check.allowed) + " allowed by #check directives") +
           "\n";
}

}  // namespace vexa
