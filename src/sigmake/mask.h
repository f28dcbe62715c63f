// Decoding and masking: a sample's entry-point code decoded as
// instructions by its machine, and the operands that depend on where the
// linker put things made wildcards.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sigmake/sample.h"

namespace vexa {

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
    // Where the fill after the first jump or return that leaves the entry
    // routine ends exactly at the fill boundary, the routine the linker
    // put there is decoded as well: for a toolchain whose entry is a stub
    // that its linker always follows with the same function.
    bool next_routine = false;
    // The code ends after its first call: for an entry that calls into its
    // run-time's start-up first and then runs the program's own code.
    bool end_at_call = false;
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

// The fill after the jump or return that leaves a routine held whole is
// the assembler's, not the routine's, and other builds fill otherwise:
// where the routine's own fixed bytes reach `min_fixed`, the code ends at
// the jump. A shorter routine keeps its fill, which then tells it apart.
void DropFillAfterExit(MaskedCode& code, std::size_t min_fixed);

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

}  // namespace vexa
