// The two readers of signature lines: ScoreWholeLine for a line that lies
// whole in memory, inline where the block reader calls it for nearly every
// line, and the streaming parser, with the state of a line, its byte list
// and its current token while the line's bytes arrive in pieces of any size,
// for lines that cross a block of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "signature/signature.h"

namespace vexa {

// The running state of one token while its bytes arrive.
struct TokenScan {
    std::uint8_t question_marks = 0;
    std::uint8_t stars = 0;
    bool wildcard_shape = true;  // so far a piece of "??**"
    bool in_hex_run = true;      // so far only hexadecimal digits
    std::uint8_t value = 0;      // low eight bits of the leading hex run
};

// The running state of a byte list: tokens split at single spaces, leading
// and trailing spaces dropped.
struct ListScan {
    bool started = false;
    std::uint64_t pending_spaces = 0;
    std::uint64_t done = 0;  // completed tokens
    TokenScan token;
    std::array<SignatureToken, kCodeDumpSize> tokens{};
    bool stopped = false;  // a byte token disagreed with the code
};

// The running state of one line, fed in pieces of any size. With `code`
// set, parsing stops at the first byte token that disagrees with it: such a
// line scores 0 whatever follows.
struct LineScan {
    const CodeDump* code = nullptr;
    std::int64_t offset = 0;  // offset of the next byte fed, in the source
    bool started = false;
    bool comment = false;
    bool after_comma = false;
    std::string name_head;
    std::uint64_t name_raw = 0;      // name bytes seen, trailing spaces included
    std::uint64_t name_trimmed = 0;  // up to the last byte that is not a space
    std::int64_t name_offset = 0;
    ListScan whole;  // the whole line as the byte list, for a line without comma
    ListScan list;   // the byte list after the first comma
};

void FeedTokenScan(TokenScan& token, std::uint8_t ch);
SignatureToken TokenOf(const TokenScan& token);

void StartLineScan(LineScan& scan, const CodeDump* code, std::int64_t offset);
void FeedLineScan(LineScan& scan, const std::uint8_t* bytes, std::size_t size);
// Nothing for an empty or comment line.
std::optional<SignatureLine> FinishLineScan(LineScan& scan);

// The score of one line that lies whole in memory, as the matching gives
// it: 0 for an empty line, a comment, or a line one of whose byte tokens
// disagrees with the code (found at that token), else its token count,
// with its name, its spaces removed. `comma` is the line's first comma, or
// `cr` when it has none; `cr` points at a readable byte, the line's CR.
//
// Tokens are cut at every single space: two adjacent spaces enclose an
// empty token, a wildcard, and the spaces that end the line end the list.
// Those with a code byte to meet are read up to the first one that
// disagrees; the usual two-character token is read directly, any other by
// the token rules. The end of the line is looked at only when the tokens
// reach it, so that a line that fails early costs only its first bytes.
WholeLineScore ScoreLineFrom(const std::uint8_t* name, const std::uint8_t* token, std::size_t position,
                             const std::uint8_t* cr, const std::uint8_t* comma, const CodeDump& code);

inline WholeLineScore ScoreWholeLine(const std::uint8_t* line, const std::uint8_t* cr,
                                     const std::uint8_t* comma, const CodeDump& code) {
    if (*line != ' ' && *line != '#' && comma < cr && comma[1] == ' ') {
        // The usual line, "Name, XY XY ...": its first tokens are read here,
        // inline where the block reader calls it, since nearly every line
        // fails at one of them.
        const std::uint8_t* token = comma + 2;
        std::size_t position = 0;
        while (position < kCodeDumpSize && token + 2 < cr && token[2] == ' ') {
            const std::uint8_t high = kHexDigits.value[token[0]];
            const std::uint8_t low = kHexDigits.value[token[1]];
            if (((high | low) & kNotAHexDigit) == 0) {
                if (static_cast<std::uint8_t>((high << 4) | low) != code[position]) return WholeLineScore{};
            } else if (token[0] != '?' || token[1] != '?') {
                break;
            }
            token += 3;
            ++position;
        }
        return ScoreLineFrom(line, token, position, cr, comma, code);
    }
    const std::uint8_t* p = line;
    while (p < cr && *p == ' ') ++p;
    if (p == cr || *p == '#') return WholeLineScore{};  // an empty line or a comment
    // The byte list after the first comma, or the whole line when it has none.
    return ScoreLineFrom(p, comma < cr ? comma + 1 : p, 0, cr, comma, code);
}

}  // namespace vexa
