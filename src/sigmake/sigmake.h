// Derivation of signature lines from sample files: the entry-point bytes of
// each sample are decoded as instructions, the operands that depend on where
// the linker put things become wildcards, and samples that share a start-up
// routine are merged into one line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report.h"

namespace vexa {

// What the report reads of one sample, and what decoding needs besides.
struct Sample {
    std::uint16_t machine = 0;
    std::uint64_t image_base = 0;
    std::uint32_t size_of_image = 0;
    // Where the code lies: the fill after a jump runs up to the next
    // boundary of the address, not of the dump.
    std::uint32_t entry_rva = 0;
    CodeDump code{};
    // How many leading bytes of `code` are the entry section's own data
    // (inside its raw data, its virtual size and the file): 0 when the
    // entry point is 0 or maps to no section.
    std::size_t code_length = 0;
};

// Reads a sample by the report's own steps. On failure, `failure` gets the
// report's failure message.
[[nodiscard]] bool ReadSample(const std::string& path, Sample& sample, std::string& failure);

enum class DecodeMode { X86, X86_64, Arm64, BytesOnly };
DecodeMode DecodeModeOf(std::uint16_t machine);
const char* DecodeModeName(DecodeMode mode);

enum class TokenKind : std::uint8_t { Fixed, Operand, Disagree };

// Entry-point code as a line is made from it: every position's byte and
// kind, the instruction length at each position where one starts (0
// elsewhere), and how many leading positions the line may use.
// `exit_end` is the position just after the jump or return that ends the
// routine, when the code was ended there (its fill may follow), else 0.
struct MaskedCode {
    CodeDump bytes{};
    std::array<TokenKind, kCodeDumpSize> kind{};
    std::array<std::uint8_t, kCodeDumpSize> starts{};
    std::size_t length = 0;
    std::size_t exit_end = 0;
};

// The fill after a jump or return is kept up to the next boundary of this
// many bytes after it: whatever the alignment of the function that the
// linker put next, that much fill is there; beyond it, the fill and the
// next function lie wherever that alignment puts them.
constexpr std::uint32_t kFillBoundary = 16;

// How far a sample's code reaches into a line.
struct MaskRules {
    // When the whole code was decoded, the dump's bytes after it follow as
    // one-byte units, compared as they stand.
    bool past_code = false;
    // The code ends after its first unconditional jump or return, and the
    // fill after it up to the fill boundary: what follows is another
    // routine, wherever the linker put it. Without it the code ends so
    // only where fill follows the jump.
    bool end_at_jump = false;
};

// Decodes a sample's code by its machine and marks the layout-dependent
// operands. Decoding stops at the end of the code bytes, at the first byte
// that starts no valid instruction, and before an instruction that the 32
// bytes cut. After an unconditional jump or return that fill follows (x86:
// CCh, 90h, 00h, the multi-byte NOPs; ARM64: zero words and NOP), the code
// ends with the fill that reaches no further than the next fill boundary
// of the address; with `end_at_jump`, after every such jump or return.
// Other machines keep every code byte as a one-byte unit.
MaskedCode MaskOperands(const Sample& sample, const MaskRules& rules = {});

// The merge of two: positions up to where their instruction boundaries part
// or either ends; a position is an operand when it is one in either, and a
// disagreement where the bytes differ.
MaskedCode MergeCode(const MaskedCode& a, const MaskedCode& b);

// The line's tokens: positions up to the last fixed byte.
std::size_t TokenCount(const MaskedCode& code);
// What the minimum of fixed bytes is held against: the fixed bytes; for
// code that holds its routine whole, up to and including the jump or
// return that leaves it and the fill kept after it, every byte of the
// routine's own instructions (operands too, but not bytes on which the
// samples disagree), since the line pins all of them.
std::size_t LineWeight(const MaskedCode& code);
std::size_t CountOfKind(const MaskedCode& code, TokenKind kind);  // within TokenCount
std::string TokenText(const MaskedCode& code);                    // "55 8B ?? ..."

constexpr std::size_t kDefaultMinFixed = 8;

struct DerivedLine {
    std::string name;  // empty for a line left out
    MaskedCode code;
    std::vector<std::size_t> members;  // indices of the samples it was made from, ascending
    bool kept = false;                 // a fixed byte, and a weight of at least the minimum
};

// Clusters the samples by start-up routine and gives one line per cluster:
// the largest cluster first, the later ones named "NAME (variant 2)" and so
// on. The result depends only on the samples, not on their order.
std::vector<DerivedLine> DeriveLines(std::string_view name, const std::vector<MaskedCode>& samples,
                                     std::size_t min_fixed);

// Why a name cannot be written as one signature line's name, or nullptr.
const char* NameProblem(std::string_view name);

// The line as the signature file holds it, with its CR LF.
std::string SignatureFileLine(const DerivedLine& line);

}  // namespace vexa
