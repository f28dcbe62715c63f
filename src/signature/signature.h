// Signature lines, the pattern they build against the code dump, and the
// identification that ends the report.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/code_dump.h"
#include "output/output.h"

namespace vexa {

// The signature file the report reads, in the current directory.
constexpr const char* kSignatureFileName = "VEXA.SIG";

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

// A token's reading: a wildcard when it is a piece of "??**" (the empty
// token too), else the low eight bits of its leading hexadecimal run.
bool IsWildcardToken(std::string_view token);
std::uint8_t TokenByte(std::string_view token);

// The score of one line that lies whole in memory (ScoreWholeLine of the
// signature folder's line_scan.h gives it).
struct WholeLineScore {
    std::uint64_t count = 0;
    const std::uint8_t* name = nullptr;
    std::size_t name_length = 0;
};

// One whole line of text, parsed completely.
std::optional<SignatureLine> ParseSignatureLine(std::string_view text);

void BuildSignaturePattern(const SignatureLine& line, const CodeDump& code, SignaturePattern& pattern);
std::uint64_t MatchCount(const SignatureLine& line, const SignaturePattern& pattern, const CodeDump& code);

// Reads "VEXA.SIG" from the current directory, scores every line against
// the code and prints the final line of the report.
void IdentifyCodeDump(Output& out, const CodeDump& code);

// A whole signature file, read once for a run that identifies many dumps.
// It holds the bytes in the blocks the report's own reading would get, up
// to the end of the file or to the first block whose read failed.
struct SignatureText {
    std::vector<std::uint8_t> bytes;
    bool read_failed = false;  // a read after the last byte held failed
};

// Loads the signature file `name` (a plain file, opened as the report opens
// "VEXA.SIG"). False when it cannot be opened; `text` is then empty.
[[nodiscard]] bool LoadSignatureText(const std::string& name, SignatureText& text);

// Why a dump gets its name: the line that wins (the highest score, the
// earliest on a tie), and the best of the others, each with its 1-based
// line number (lines cut at CR and CR LF), its score (the tokens matched)
// and the first kNameHeldBytes bytes of its name. Line 0: none scores.
struct LineScore {
    std::uint64_t line = 0;
    std::uint64_t count = 0;
    std::string name;
};
struct Explanation {
    LineScore best;
    LineScore next;
};
// By the scorer of the identification, line by line.
void ExplainCodeDump(const SignatureText& text, const CodeDump& code, Explanation& why);

// The name that the report's last line would show for `code` with this
// signature text: the best line's name, or "Unknow!" when none matches.
// `matched` tells the two apart when a line itself is named "Unknow!".
std::string IdentifyName(const SignatureText& text, const CodeDump& code, bool& matched);

}  // namespace vexa
