// The streaming parser of signature lines: the state of a line, its byte
// list and its current token while the line's bytes arrive in pieces of any
// size. The reader uses it for lines that cross a block of the file; whole
// lines go to ScoreWholeLine.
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

}  // namespace vexa
