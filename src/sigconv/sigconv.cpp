/*
 * Turns the text of a userdb database into signature lines in one pass, holding one section in
 * memory at a time. ConvertUserDb gathers the keys of a section into an Entry, and the next
 * section header or the end of the text hands that Entry to Finish. Finish either appends a line
 * to the result or counts the section as skipped, so a bad section costs only itself. Names pass
 * through SignatureName and byte lists through ConvertTokens, which keep the output readable by
 * the signature line parser.
 */
#include "sigconv/sigconv.h"

#include <vector>

namespace vexa {
namespace {

bool IsHex(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F') || (ch >= 'a' && ch <= 'f');
}

// CR is among the blanks, so a CR LF line, cut at its LF, loses the CR here.
std::string_view Trim(std::string_view text) {
    const auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

char Upper(char ch) { return ch >= 'a' && ch <= 'f' ? static_cast<char>(ch - 'a' + 'A') : ch; }

struct Entry {
    std::string name;
    std::string signature;
    std::string ep_only;
    // Counts and not flags, so that a key given twice makes the section malformed instead of the
    // last value silently winning.
    int signatures = 0;
    int ep_onlies = 0;
    bool broken = false;  // a line in the section that is not a known key
};

// The byte tokens of a userdb signature, or false when one cannot be read.
// A nibble wildcard (8? or ?A) cannot be said exactly and becomes ??.
bool ConvertTokens(std::string_view signature, std::string& tokens, bool& loosened) {
    // Both outputs start afresh on each call. When the result is false, tokens may hold the part
    // converted so far and must not be used.
    tokens.clear();
    loosened = false;
    std::size_t i = 0;
    int count = 0;
    while (i < signature.size()) {
        if (signature[i] == ' ' || signature[i] == '\t') {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < signature.size() && signature[end] != ' ' && signature[end] != '\t') ++end;
        const std::string_view token = signature.substr(i, end - i);
        i = end;
        // One token of another length, such as "E" or "E8F", fails the whole signature: leaving it
        // out would shift the bytes after it.
        if (token.size() != 2) return false;
        const bool high = IsHex(token[0]), low = IsHex(token[1]);
        const bool high_wild = token[0] == '?', low_wild = token[1] == '?';
        if (!(high || high_wild) || !(low || low_wild)) return false;
        if (!tokens.empty()) tokens += ' ';
        if (high && low) {
            tokens += Upper(token[0]);
            tokens += Upper(token[1]);
        } else {
            if (high || low) loosened = true;
            tokens += "??";
        }
        ++count;
    }
    // A signature without tokens is refused, so an empty value makes the section malformed.
    return count > 0;
}

void Finish(const Entry& entry, Conversion& result) {
    // Tested before the value of ep_only, so a section with an unknown or repeated key counts as
    // malformed even when it says false.
    if (entry.broken || entry.signatures != 1 || entry.ep_onlies != 1) {
        ++result.malformed;
        return;
    }
    // Decided before the signature is read: an unreadable signature in such a section still counts
    // here. The comparison is exact, so "False" ends up as malformed below.
    if (entry.ep_only == "false") {
        ++result.not_entry_point;
        return;
    }
    std::string tokens;
    bool loosened = false;
    if (entry.ep_only != "true" || !ConvertTokens(entry.signature, tokens, loosened)) {
        ++result.malformed;
        return;
    }
    const std::string name = SignatureName(entry.name);
    if (loosened) {
        result.lines += "#loosened: nibble wildcards of " + name + " widened to ??\r\n";
        ++result.loosened;
    }
    result.lines += name + ", " + tokens + "\r\n";
    ++result.converted;
}

}  // namespace

// Replaces byte by byte, then trims, then mends the start, as trimming can bring a "#" to the
// front. " #A, B" becomes "#A; B" and then "No.#A; B".
std::string SignatureName(std::string_view raw) {
    std::string name;
    for (char ch : raw) {
        // The line parser parts name and byte list at the first comma, so one inside the name
        // would cut it short.
        if (ch == ',') {
            name += ';';
        } else if (ch == '\r' || ch == '\n' || ch == '\x1A' || ch == '\t') {
            name += ' ';
        } else {
            name += ch;
        }
    }
    std::string_view trimmed = name;
    while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
    std::string result(trimmed);
    // A leading "#" would make the line a comment.
    if (!result.empty() && result[0] == '#') result.insert(0, "No.");
    if (result.empty()) result = "(unnamed)";
    return result;
}

Conversion ConvertUserDb(std::string_view text) {
    Conversion result;
    Entry entry;
    bool in_entry = false;
    std::size_t start = 0;
    // The last line needs no LF: end then becomes the size of the text, and start moves one past
    // it, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trim(text.substr(start, end - start));
        start = end + 1;
        if (line.empty() || line[0] == ';') continue;
        // One character cannot be both brackets, so the line has at least two here and the
        // subtraction below cannot wrap. "[]" gives an empty name.
        if (line.front() == '[' && line.back() == ']') {
            if (in_entry) Finish(entry, result);
            entry = Entry{};
            entry.name = std::string(line.substr(1, line.size() - 2));
            in_entry = true;
            continue;
        }
        if (!in_entry) continue;  // text before the first section
        const std::size_t equals = line.find('=');
        // A line without "=" is all key with an empty value, so a stray line of text marks the
        // section as broken.
        const std::string_view key = equals == std::string_view::npos ? line : Trim(line.substr(0, equals));
        const std::string_view value = equals == std::string_view::npos ? "" : Trim(line.substr(equals + 1));
        if (key == "signature") {
            ++entry.signatures;
            entry.signature = std::string(value);
        } else if (key == "ep_only") {
            ++entry.ep_onlies;
            entry.ep_only = std::string(value);
        } else {
            entry.broken = true;
        }
    }
    // No header follows the last section, so it is finished here.
    if (in_entry) Finish(entry, result);
    return result;
}

}  // namespace vexa
