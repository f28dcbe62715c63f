// Signature lines, the pattern they build against the code dump, and the
// identification that ends the report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output/output.h"
#include "report/report.h"

namespace vexa {

// Names longer than this are not held in memory: they are remembered by
// their place in the signature file and copied from it when printed.
constexpr std::size_t kNameHeldBytes = 65536;

using SignaturePattern = std::array<std::uint8_t, kCodeDumpSize>;

// The value of every hexadecimal digit by its byte, and kNotAHexDigit for
// every byte that is not one.
constexpr std::uint8_t kNotAHexDigit = 0x80;
struct HexDigitTable {
    std::uint8_t value[256];
    constexpr HexDigitTable() : value() {
        for (int ch = 0; ch < 256; ++ch) {
            value[ch] = ch >= '0' && ch <= '9'   ? static_cast<std::uint8_t>(ch - '0')
                        : ch >= 'A' && ch <= 'F' ? static_cast<std::uint8_t>(ch - 'A' + 10)
                        : ch >= 'a' && ch <= 'f' ? static_cast<std::uint8_t>(ch - 'a' + 10)
                                                 : kNotAHexDigit;
        }
    }
};
inline constexpr HexDigitTable kHexDigits;

// One token reduced to what matching needs.
struct SignatureToken {
    bool wildcard = true;
    std::uint8_t byte = 0;
};

struct SignatureLine {
    std::string Name;                                    // the first kNameHeldBytes bytes of the name
    std::uint64_t NameLength = 0;                        // the whole name's length
    std::int64_t NameOffset = 0;                         // where the name begins in the text it came from
    std::uint64_t TokenCount = 0;                        // never 0 for a signature line
    std::array<SignatureToken, kCodeDumpSize> Tokens{};  // the first min(TokenCount, 32)
};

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
bool IsWildcardToken(std::string_view token);
std::uint8_t TokenByte(std::string_view token);

void StartLineScan(LineScan& scan, const CodeDump* code, std::int64_t offset);
void FeedLineScan(LineScan& scan, const std::uint8_t* bytes, std::size_t size);
// Nothing for an empty or comment line.
std::optional<SignatureLine> FinishLineScan(LineScan& scan);

// True when the line [line, cr) certainly adds nothing: it is empty, a
// comment, or one of its byte tokens disagrees with the code, so it scores
// 0 whatever follows. `comma` is the line's first comma, or `cr` when it has
// none.
bool WholeLineScoresNothing(const std::uint8_t* line, const std::uint8_t* cr, const std::uint8_t* comma,
                            const CodeDump& code);

// The same test on one line's text, without its line end.
bool LineScoresNothing(const std::uint8_t* line, std::size_t size, const CodeDump& code);

// One whole line of text, parsed completely.
std::optional<SignatureLine> ParseSignatureLine(std::string_view text);

void BuildSignaturePattern(const SignatureLine& line, const CodeDump& code, SignaturePattern& pattern);
std::uint64_t MatchCount(const SignatureLine& line, const SignaturePattern& pattern, const CodeDump& code);

// Reads "VEXA.SIG" from the current directory, scores every line against
// the code and prints the final line of the report.
void IdentifyCodeDump(Output& out, const CodeDump& code);

}  // namespace vexa
