// Drives the userdb converter of vexa-sigconv on one input, the database's
// text. Beyond "no crash", it checks that every line written reads back
// through the tool's own parser as the signature it stands for, and that
// the summary's counts agree with the lines written; it aborts when not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "sigconv/sigconv.h"
#include "signature/signature.h"

namespace {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

// The tokens of a written byte list: two hex digits or "??" each, single
// spaces between them.
std::size_t WellFormedTokens(std::string_view list) {
    std::size_t tokens = 0;
    for (std::size_t at = 0; at < list.size(); at += 3) {
        Require(at + 2 <= list.size(), "a token has two characters");
        const char high = list[at], low = list[at + 1];
        const bool wildcard = high == '?' && low == '?';
        const bool hex = ((vexa::kHexDigits.value[static_cast<unsigned char>(high)] |
                           vexa::kHexDigits.value[static_cast<unsigned char>(low)]) &
                          vexa::kNotAHexDigit) == 0;
        Require(wildcard || hex, "a token is a byte or ??");
        Require(at + 2 == list.size() || list[at + 2] == ' ', "tokens are parted by one space");
        ++tokens;
    }
    return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vexa::Conversion conversion = vexa::ConvertUserDb(text);
    const std::string_view lines = conversion.lines;
    std::size_t signatures = 0, loosened_notes = 0, start = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find("\r\n", start);
        Require(end != std::string_view::npos, "every line ends in CR LF");
        const std::string_view line = lines.substr(start, end - start);
        start = end + 2;
        Require(line.find_first_of("\r\n\x1A") == std::string_view::npos,
                "a line holds no line end and no 1Ah");
        const std::optional<vexa::SignatureLine> parsed = vexa::ParseSignatureLine(line);
        if (line.rfind("#loosened: ", 0) == 0) {
            Require(!parsed.has_value(), "a note reads as a comment");
            ++loosened_notes;
            continue;
        }
        Require(parsed.has_value(), "every other line reads as a signature");
        ++signatures;
        const std::size_t comma = line.find(", ");
        Require(comma != std::string_view::npos && comma > 0, "a signature line is NAME, TOKENS");
        const std::string_view name = line.substr(0, comma);
        Require(name.find(',') == std::string_view::npos, "the name holds no comma");
        Require(name.front() != ' ' && name.back() != ' ' && name.front() != '#',
                "the name reads back unchanged");
        if (name.size() <= vexa::kNameHeldBytes) Require(parsed->Name == name, "the name reads back");
        Require(parsed->NameLength == name.size(), "the whole name is the name");
        const std::string_view list = line.substr(comma + 2);
        Require(parsed->TokenCount == WellFormedTokens(list), "every token reads back");
        for (std::size_t j = 0; j < parsed->TokenCount && j < vexa::kCodeDumpSize; ++j) {
            const std::string_view token = list.substr(3 * j, 2);
            Require(parsed->Tokens[j].wildcard == (token == "??"), "a ?? is a wildcard, a byte is not");
            if (!parsed->Tokens[j].wildcard)
                Require(parsed->Tokens[j].byte == vexa::TokenByte(token), "a byte reads back as itself");
        }
    }
    Require(signatures == conversion.converted, "the count of converted entries is the lines written");
    Require(loosened_notes == conversion.loosened && conversion.loosened <= conversion.converted,
            "every loosened entry has its note");
    return 0;
}
