// Operand masking: which bytes of the entry-point code depend on where the
// linker placed the code and data, by the instruction set of the machine.
#include <capstone/capstone.h>

#include "image/little_endian.h"
#include "output/format.h"
#include "sigmake/mask.h"

namespace vexa {
namespace {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMachineArm64 = 0xAA64;

void MarkOperand(MaskedCode& code, std::size_t offset, std::size_t size) {
    for (std::size_t k = offset; k < offset + size && k < kCodeDumpSize; ++k)
        code.kind[k] = TokenKind::Operand;
}

// The little-endian value of `size` bytes at `offset`, zero-extended.
std::uint64_t FieldValue(const CodeDump& bytes, std::size_t offset, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t k = size; k-- > 0;) value = (value << 8) | bytes[offset + k];
    return value;
}

// Relocations only ever patch 32- and 64-bit fields, so only fields that
// wide can hold an absolute address of the image.
bool InsideImage(const Sample& sample, std::uint64_t value, std::size_t size) {
    if (size < 4) return false;
    return value >= sample.image_base && value - sample.image_base < sample.size_of_image;
}

std::size_t FieldSize(std::size_t offset, std::size_t size, std::size_t instruction_size) {
    if (offset >= instruction_size) return 0;
    if (size > instruction_size - offset) size = instruction_size - offset;
    return size < 8 ? size : 8;
}

// A 32-bit displacement off a register that lies 64 KiB or more from zero
// spans the image's layout (a packer's distance from its packed data to
// where it unpacks, a table's place in the image); frame and field offsets
// are far smaller.
bool SpansLayout(std::uint64_t value, std::size_t size) {
    if (size != 4) return false;
    const auto field = static_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = (field & 0x80000000u) != 0 ? 0u - field : field;
    return magnitude >= 0x10000u;
}

bool HasGroup(const cs_detail& detail, std::uint8_t group) {
    for (std::uint8_t g = 0; g < detail.groups_count; ++g) {
        if (detail.groups[g] == group) return true;
    }
    return false;
}

void MaskX86Instruction(const Sample& sample, const cs_insn& insn, std::size_t at, MaskedCode& code) {
    const cs_x86& x86 = insn.detail->x86;
    const std::size_t disp_offset = x86.encoding.disp_offset;
    const std::size_t imm_offset = x86.encoding.imm_offset;
    // Fields as the decoder reports them, kept inside the instruction and
    // to at most eight bytes, whatever it says for unusual encodings.
    const std::size_t imm_size = FieldSize(imm_offset, x86.encoding.imm_size, insn.size);
    // The displacement runs up to the immediate, or to the end of the
    // instruction: its size as the decoder reports it follows an operand-size
    // prefix (66h) where the encoding does not.
    const std::size_t disp_end = imm_size > 0 ? imm_offset : insn.size;
    const std::size_t disp_size = x86.encoding.disp_size > 0 && disp_end > disp_offset
                                      ? FieldSize(disp_offset, disp_end - disp_offset, insn.size)
                                      : 0;
    // A relative call, jump, conditional jump or loop: the immediate is the
    // distance to its target.
    if (HasGroup(*insn.detail, CS_GRP_BRANCH_RELATIVE) && imm_size > 0) {
        MarkOperand(code, at + imm_offset, imm_size);
    }
    if (disp_size > 0) {
        bool rip_relative = false, off_register = false;
        for (std::uint8_t k = 0; k < x86.op_count; ++k) {
            const cs_x86_op& op = x86.operands[k];
            if (op.type != X86_OP_MEM) continue;
            rip_relative = rip_relative || op.mem.base == X86_REG_RIP;
            off_register = off_register || op.mem.base != X86_REG_INVALID || op.mem.index != X86_REG_INVALID;
        }
        const std::uint64_t disp = FieldValue(sample.code, at + disp_offset, disp_size);
        if (rip_relative || InsideImage(sample, disp, disp_size) ||
            (off_register && SpansLayout(disp, disp_size))) {
            MarkOperand(code, at + disp_offset, disp_size);
        }
    }
    if (imm_size > 0 && InsideImage(sample, FieldValue(sample.code, at + imm_offset, imm_size), imm_size)) {
        MarkOperand(code, at + imm_offset, imm_size);
    }
}

// The bits of an ARM64 instruction that hold a layout-dependent field.
// `page_registers` holds the registers that an ADRP loaded with a page
// address; the low twelve bits that an ADD, LDR or STR adds to one of them
// belong to the same address.
std::uint32_t Arm64OperandBits(unsigned int id, std::uint32_t word, std::uint32_t& page_registers) {
    const std::uint32_t rd = word & 31u, rn = (word >> 5) & 31u;
    switch (id) {
        case ARM64_INS_ADRP: page_registers |= 1u << rd; return 0x60FFFFE0u;  // immlo, immhi
        case ARM64_INS_ADR: return 0x60FFFFE0u;
        case ARM64_INS_B:
        case ARM64_INS_BL:
            if ((word & 0x7C000000u) == 0x14000000u) return 0x03FFFFFFu;  // imm26
            return 0x00FFFFE0u;                                           // B.cond imm19
        case ARM64_INS_CBZ:
        case ARM64_INS_CBNZ: return 0x00FFFFE0u;  // imm19
        case ARM64_INS_TBZ:
        case ARM64_INS_TBNZ: return 0x0007FFE0u;  // imm14
        default: break;
    }
    if ((word & 0x3B000000u) == 0x18000000u) return 0x00FFFFE0u;  // load literal, imm19
    const bool add_immediate = (word & 0x7F800000u) == 0x11000000u;
    const bool unsigned_offset = (word & 0x3B000000u) == 0x39000000u;
    if ((add_immediate || unsigned_offset) && (page_registers & (1u << rn)) != 0)
        return 0x003FFC00u;  // imm12
    return 0;
}

void MaskArm64Instruction(const cs_insn& insn, std::size_t at, std::uint32_t& page_registers,
                          MaskedCode& code) {
    const std::uint32_t word = LoadU32Le(code.bytes.data(), at);
    const std::uint32_t bits = Arm64OperandBits(insn.id, word, page_registers);
    for (std::size_t k = 0; k < 4; ++k) {
        if (((bits >> (8 * k)) & 0xFFu) != 0) code.kind[at + k] = TokenKind::Operand;
    }
}

// An unconditional jump or a return: the routine goes on elsewhere, and
// the bytes after it are whatever the linker put next.
bool LeavesRoutine(DecodeMode mode, const cs_insn& insn, std::uint32_t word) {
    if (mode == DecodeMode::Arm64) {
        if (insn.id == ARM64_INS_B) return (word & 0xFC000000u) == 0x14000000u;  // not B.cond
        return insn.id == ARM64_INS_BR || insn.id == ARM64_INS_RET;
    }
    switch (insn.id) {
        case X86_INS_JMP:
        case X86_INS_LJMP:
        case X86_INS_RET:
        case X86_INS_RETF:
        case X86_INS_RETFQ: return true;
        default: break;
    }
    return false;
}

bool IsCall(DecodeMode mode, const cs_insn& insn) {
    if (mode == DecodeMode::Arm64) return insn.id == ARM64_INS_BL || insn.id == ARM64_INS_BLR;
    return insn.id == X86_INS_CALL || insn.id == X86_INS_LCALL;
}

// The fill forms that GNU as puts between 32-bit functions besides NOPs:
// instructions that move a register onto itself.
struct FillForm {
    std::uint8_t size;
    std::uint8_t bytes[7];
};
constexpr FillForm kX86SelfMoves[] = {
    {2, {0x89, 0xF6}},                                // mov esi, esi
    {3, {0x8D, 0x76, 0x00}},                          // lea esi, [esi+0]
    {4, {0x8D, 0x74, 0x26, 0x00}},                    // lea esi, [esi+eiz+0]
    {6, {0x8D, 0xB6, 0x00, 0x00, 0x00, 0x00}},        // lea esi, [esi+0], 32-bit displacement
    {7, {0x8D, 0xB4, 0x26, 0x00, 0x00, 0x00, 0x00}},  // lea esi, [esi+eiz+0], 32-bit displacement
    {7, {0x8D, 0xBC, 0x27, 0x00, 0x00, 0x00, 0x00}},  // lea edi, [edi+eiz+0], 32-bit displacement
};

std::size_t SelfMoveAt(const CodeDump& bytes, std::size_t at, std::size_t available) {
    for (const FillForm& form : kX86SelfMoves) {
        if (at + form.size > available) continue;
        std::size_t k = 0;
        while (k < form.size && bytes[at + k] == form.bytes[k]) ++k;
        if (k == form.size) return form.size;
    }
    return 0;
}

// The size of the fill unit at `at`, or 0 when the bytes there are no
// fill: what linkers and assemblers put between functions to align the
// next one. ARM64: zero words and NOP. x86: the one-byte fills CCh
// (INT3), 00h and 90h, the NOPs of every length (0F 1F /0 with its
// prefixes, 66 90), and GNU as's register moves onto themselves.
std::size_t FillUnitAt(csh handle, DecodeMode mode, const CodeDump& bytes, std::size_t at,
                       std::size_t available, cs_insn* insn) {
    if (at >= available) return 0;
    if (mode == DecodeMode::Arm64) {
        if (at + 4 > available) return 0;
        const std::uint32_t word = LoadU32Le(bytes.data(), at);
        return word == 0 || word == 0xD503201Fu ? 4 : 0;
    }
    if (bytes[at] == 0xCC || bytes[at] == 0x00 || bytes[at] == 0x90) return 1;
    if (mode == DecodeMode::X86) {
        if (const std::size_t size = SelfMoveAt(bytes, at, available)) return size;
    }
    const std::uint8_t* next = bytes.data() + at;
    std::size_t left = available - at;
    std::uint64_t address = at;
    if (!cs_disasm_iter(handle, &next, &left, &address, insn)) return 0;
    return insn->id == X86_INS_NOP ? insn->size : 0;
}

// The position in the dump that a direct jump goes to, or -1 for a return
// (whose immediate is a stack size) or an indirect jump. Decoding counts
// addresses from the dump's start.
std::int64_t JumpTarget(DecodeMode mode, const cs_insn& insn) {
    if (mode == DecodeMode::Arm64) {
        const cs_arm64& arm64 = insn.detail->arm64;
        if (insn.id == ARM64_INS_B && arm64.op_count == 1 && arm64.operands[0].type == ARM64_OP_IMM)
            return arm64.operands[0].imm;
        return -1;
    }
    const cs_x86& x86 = insn.detail->x86;
    if (insn.id == X86_INS_JMP && x86.op_count == 1 && x86.operands[0].type == X86_OP_IMM)
        return x86.operands[0].imm;
    return -1;
}

// A jump forward over its fill, to past the code right after the fill and
// less than 128 bytes on, enters a loop of the same routine in its middle
// (as a packer's unpacking loop is entered): the fill aligns the routine's
// own loop, and the routine goes on after it.
constexpr std::int64_t kNearJump = 128;

// Ends the code after a jump or return at `exit_end` and the fill after it,
// one unit per fill instruction, compared as it stands. The fill is kept
// up to the next fill boundary of the address; with `past_code`, fill that
// runs on to the end of the code is the section's tail, not the way to
// another function, and is kept whole, as the bytes after it follow. False
// when the routine goes on: after a jump into its own loop, and when no
// fill follows the jump unless `end_at_jump`. `next_at` gets where the
// routine after the fill starts when the fill ends exactly at the
// boundary, with code after it; 0 otherwise.
bool EndAtExit(csh handle, DecodeMode mode, const Sample& sample, const MaskRules& rules,
               std::size_t available, cs_insn* insn, MaskedCode& code, std::size_t& next_at) {
    next_at = 0;
    const std::size_t exit_end = code.length;
    const std::int64_t target = JumpTarget(mode, *insn);
    std::size_t fill_end = exit_end;
    while (const std::size_t unit = FillUnitAt(handle, mode, code.bytes, fill_end, available, insn)) {
        code.starts[fill_end] = static_cast<std::uint8_t>(unit);
        fill_end += unit;
    }
    const auto end = static_cast<std::int64_t>(exit_end);
    const bool own_loop = target > static_cast<std::int64_t>(fill_end) && target < end + kNearJump;
    if (own_loop || (fill_end == exit_end && !rules.end_at_jump)) {
        // Decoding goes on over the fill by its own boundaries.
        for (std::size_t k = exit_end; k < fill_end; ++k) code.starts[k] = 0;
        return false;
    }
    code.exit_end = exit_end;
    if (rules.past_code && fill_end == available) {
        code.length = available;
        return true;
    }
    const std::uint32_t at = sample.entry_rva + static_cast<std::uint32_t>(exit_end);
    const std::size_t boundary = exit_end + (kFillBoundary - at % kFillBoundary) % kFillBoundary;
    std::size_t kept = exit_end;
    while (kept < fill_end && kept + code.starts[kept] <= boundary) kept += code.starts[kept];
    code.length = kept;
    if (kept == fill_end && kept == boundary && kept > exit_end && kept < available) next_at = kept;
    return true;
}

// Wildcard positions and what lies past the usable part play no role in a
// line: they are set to 0 and Fixed, so that codes of equal meaning are
// equal byte for byte.
void Normalize(MaskedCode& code) {
    for (std::size_t k = 0; k < kCodeDumpSize; ++k) {
        if (k >= code.length) {
            code.kind[k] = TokenKind::Fixed;
            code.starts[k] = 0;
        }
        if (k >= code.length || code.kind[k] != TokenKind::Fixed) code.bytes[k] = 0;
    }
}

// The bytes after the code, one unit each, compared as they stand: for a
// stub that its linker always puts last in its section, what follows it is
// the same padding in every file.
void AppendPastCode(MaskedCode& code) {
    for (std::size_t k = code.length; k < kCodeDumpSize; ++k) code.starts[k] = 1;
    code.length = kCodeDumpSize;
}

}  // namespace

DecodeMode DecodeModeOf(std::uint16_t machine) {
    switch (machine) {
        case kMachineI386: return DecodeMode::X86;
        case kMachineAmd64: return DecodeMode::X86_64;
        case kMachineArm64: return DecodeMode::Arm64;
        default: break;
    }
    return DecodeMode::BytesOnly;
}

const char* DecodeModeName(DecodeMode mode) {
    switch (mode) {
        case DecodeMode::X86: return "x86";
        case DecodeMode::X86_64: return "x86-64";
        case DecodeMode::Arm64: return "ARM64";
        case DecodeMode::BytesOnly: break;
    }
    return "bytes only";
}

MaskedCode MaskOperands(const Sample& sample, const MaskRules& rules) {
    MaskedCode code;
    code.bytes = sample.code;
    const std::size_t available = sample.code_length < kCodeDumpSize ? sample.code_length : kCodeDumpSize;
    const DecodeMode mode = DecodeModeOf(sample.machine);
    if (mode == DecodeMode::BytesOnly) {
        for (std::size_t k = 0; k < available; ++k) code.starts[k] = 1;
        code.length = available;
        if (rules.past_code) AppendPastCode(code);
        Normalize(code);
        return code;
    }
    csh handle = 0;
    const cs_arch arch = mode == DecodeMode::Arm64 ? CS_ARCH_ARM64 : CS_ARCH_X86;
    const cs_mode cmode = mode == DecodeMode::X86      ? CS_MODE_32
                          : mode == DecodeMode::X86_64 ? CS_MODE_64
                                                       : CS_MODE_ARM;
    if (cs_open(arch, cmode, &handle) != CS_ERR_OK) return code;
    cs_option(handle, CS_OPT_DETAIL, CS_OPT_ON);
    cs_insn* insn = cs_malloc(handle);
    const std::uint8_t* next = code.bytes.data();
    std::size_t left = available;
    std::uint64_t address = 0;
    std::uint32_t page_registers = 0;
    bool exited = false;
    bool followed = false;
    // The iterator decodes only whole instructions within `left`, so an
    // instruction that the code's end cuts is never taken.
    while (insn != nullptr && left > 0 && !exited && cs_disasm_iter(handle, &next, &left, &address, insn)) {
        const std::size_t at = code.length;
        code.starts[at] = static_cast<std::uint8_t>(insn->size);
        const std::uint32_t word = insn->size == 4 ? LoadU32Le(code.bytes.data(), at) : 0;
        if (mode == DecodeMode::Arm64) {
            MaskArm64Instruction(*insn, at, page_registers, code);
        } else {
            MaskX86Instruction(sample, *insn, at, code);
        }
        code.length += insn->size;
        if (rules.end_at_call && IsCall(mode, *insn)) {
            // What follows the call is the program's own code.
            code.exit_end = code.length;
            exited = true;
            continue;
        }
        if (!LeavesRoutine(mode, *insn, word)) continue;
        std::size_t next_at = 0;
        exited = EndAtExit(handle, mode, sample, rules, available, insn, code, next_at);
        if (exited && rules.next_routine && !followed && next_at != 0) {
            // The next routine is part of the line: decoding goes on after
            // the fill, and the code no longer ends at this exit.
            followed = true;
            exited = false;
            code.exit_end = 0;
            next = code.bytes.data() + next_at;
            left = available - next_at;
            address = next_at;
        }
    }
    if (insn != nullptr) cs_free(insn, 1);
    cs_close(&handle);
    // Only when all of the code was decoded do the bytes after it follow on.
    if (rules.past_code && code.length == available) AppendPastCode(code);
    Normalize(code);
    return code;
}

MaskedCode MergeCode(const MaskedCode& a, const MaskedCode& b) {
    MaskedCode merged;
    merged.bytes = a.bytes;
    std::size_t p = 0;
    while (p < a.length && p < b.length && a.starts[p] != 0 && a.starts[p] == b.starts[p]) {
        const std::size_t end = p + a.starts[p];
        if (end > a.length || end > b.length) break;
        merged.starts[p] = a.starts[p];
        for (std::size_t k = p; k < end; ++k) {
            if (a.kind[k] == TokenKind::Operand || b.kind[k] == TokenKind::Operand) {
                merged.kind[k] = TokenKind::Operand;
            } else if (a.kind[k] == TokenKind::Disagree || b.kind[k] == TokenKind::Disagree ||
                       a.bytes[k] != b.bytes[k]) {
                merged.kind[k] = TokenKind::Disagree;
            }
        }
        p = end;
    }
    merged.length = p;
    // Still the routine whole when both end at the same jump and the merge
    // reaches it.
    if (a.exit_end != 0 && a.exit_end == b.exit_end && p >= a.exit_end) merged.exit_end = a.exit_end;
    Normalize(merged);
    return merged;
}

void DropFillAfterExit(MaskedCode& code, std::size_t min_fixed) {
    if (code.exit_end == 0 || code.length <= code.exit_end) return;
    std::size_t fixed = 0;
    for (std::size_t k = 0; k < code.exit_end; ++k) fixed += code.kind[k] == TokenKind::Fixed ? 1u : 0u;
    if (fixed < min_fixed) return;
    code.length = code.exit_end;
    Normalize(code);
}

std::size_t TokenCount(const MaskedCode& code) {
    std::size_t count = code.length;
    while (count > 0 && code.kind[count - 1] != TokenKind::Fixed) --count;
    return count;
}

std::size_t LineWeight(const MaskedCode& code) {
    if (code.exit_end == 0) return CountOfKind(code, TokenKind::Fixed);
    const std::size_t tokens = TokenCount(code);
    const std::size_t end = tokens > code.exit_end ? tokens : code.exit_end;
    std::size_t weight = 0;
    for (std::size_t k = 0; k < end; ++k) weight += code.kind[k] != TokenKind::Disagree ? 1u : 0u;
    return weight;
}

std::size_t CountOfKind(const MaskedCode& code, TokenKind kind) {
    std::size_t count = 0;
    const std::size_t tokens = TokenCount(code);
    for (std::size_t k = 0; k < tokens; ++k) count += code.kind[k] == kind ? 1u : 0u;
    return count;
}

std::string TokenText(const MaskedCode& code) {
    std::string text;
    const std::size_t tokens = TokenCount(code);
    for (std::size_t k = 0; k < tokens; ++k) {
        if (k > 0) text += ' ';
        if (code.kind[k] == TokenKind::Fixed) {
            text += HexText(code.bytes[k], 2);
        } else {
            text += "??";
        }
    }
    return text;
}

}  // namespace vexa
