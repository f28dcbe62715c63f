#include <gtest/gtest.h>

#include <string>

#include "pe_builder.h"
#include "sigmake/sigmake.h"

namespace vexa {
namespace {

// Every decoded position: the byte when fixed, ?? for an operand and !! for
// a disagreement; instruction starts after the first are marked by "|".
std::string MaskText(const MaskedCode& code) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t k = 0; k < code.length; ++k) {
        if (k > 0) text += code.starts[k] != 0 ? " | " : " ";
        if (code.kind[k] == TokenKind::Operand) {
            text += "??";
        } else if (code.kind[k] == TokenKind::Disagree) {
            text += "!!";
        } else {
            text += kDigits[code.bytes[k] >> 4];
            text += kDigits[code.bytes[k] & 15];
        }
    }
    return text;
}

Sample SampleOf(std::uint16_t machine, std::uint64_t base, std::uint32_t size, const std::string& hex) {
    Sample sample;
    sample.machine = machine;
    sample.image_base = base;
    sample.size_of_image = size;
    const std::string bytes = vexa_test::HexBytes(hex);
    for (std::size_t k = 0; k < bytes.size() && k < kCodeDumpSize; ++k) {
        sample.code[k] = static_cast<std::uint8_t>(bytes[k]);
    }
    sample.code_length = bytes.size() < kCodeDumpSize ? bytes.size() : kCodeDumpSize;
    return sample;
}

struct MaskCase {
    const char* what;
    std::uint16_t machine;
    const char* code;
    const char* mask;
};

constexpr std::uint64_t kBase32 = 0x400000, kBase64 = 0x140000000;
constexpr std::uint32_t kImageSize = 0x20000;

// A case's code as a sample of an image of its machine's usual base, masked.
std::string MaskOf(const MaskCase& c, const MaskRules& rules = {}) {
    const std::uint64_t base = c.machine == 0x14C ? kBase32 : kBase64;
    return MaskText(MaskOperands(SampleOf(c.machine, base, kImageSize, c.code), rules));
}

TEST(MaskOperandsTest, LayoutDependentOperandsOfEachMachine) {
    const MaskCase cases[] = {
        // x86: relative branches, and absolute addresses inside the image.
        {"call rel32", 0x14C, "E8 10 20 00 00", "E8 ?? ?? ?? ??"},
        {"jmp rel32", 0x14C, "E9 A1 FC FF FF", "E9 ?? ?? ?? ??"},
        {"jz rel8", 0x14C, "74 10", "74 ??"},
        {"jz rel32", 0x14C, "0F 84 01 02 03 04", "0F 84 ?? ?? ?? ??"},
        {"loop rel8", 0x14C, "E2 FE", "E2 ??"},
        {"call [import] inside", 0x14C, "FF 15 00 20 40 00", "FF 15 ?? ?? ?? ??"},
        {"jmp [import] inside", 0x14C, "FF 25 08 20 40 00", "FF 25 ?? ?? ?? ??"},
        {"call [absolute] outside", 0x14C, "FF 15 00 20 80 00", "FF 15 00 20 80 00"},
        {"push address inside", 0x14C, "68 00 10 40 00", "68 ?? ?? ?? ??"},
        {"push small immediate", 0x14C, "6A 58", "6A 58"},
        {"push immediate outside", 0x14C, "68 FF FF 00 00", "68 FF FF 00 00"},
        {"mov eax, fs:[0]", 0x14C, "64 A1 00 00 00 00", "64 A1 00 00 00 00"},
        {"mov eax, [moffs] inside", 0x14C, "A1 04 30 40 00", "A1 ?? ?? ?? ??"},
        {"mov [abs], imm both inside", 0x14C, "C7 05 00 30 40 00 00 10 40 00",
         "C7 05 ?? ?? ?? ?? ?? ?? ?? ??"},
        {"mov [abs], small imm", 0x14C, "C7 05 00 30 40 00 01 00 00 00", "C7 05 ?? ?? ?? ?? 01 00 00 00"},
        {"frame set-up", 0x14C, "55 8B EC 83 EC 10", "55 | 8B EC | 83 EC 10"},
        {"lea edi, [esi-16015h] spans the layout", 0x14C, "8D BE EB 9F FE FF", "8D BE ?? ?? ?? ??"},
        {"lea eax, [edi+0DF924h] spans the layout", 0x14C, "8D 87 24 F9 0D 00", "8D 87 ?? ?? ?? ??"},
        {"lea ebx, [esp-3E80h] is a frame offset", 0x14C, "8D 9C 24 80 C1 FF FF", "8D 9C 24 80 C1 FF FF"},
        {"mov eax, [ebx+0FFFFh] is a field offset", 0x14C, "8B 83 FF FF 00 00", "8B 83 FF FF 00 00"},
        {"mov eax, [ebx*4+10000h] spans the layout", 0x14C, "8B 04 9D 00 00 01 00", "8B 04 9D ?? ?? ?? ??"},
        {"mov eax, [absolute] outside, far from zero", 0x14C, "A1 00 00 FE 7F", "A1 00 00 FE 7F"},
        {"66h prefix, [abs] inside", 0x14C, "66 C7 05 00 30 40 00 01 00", "66 C7 05 ?? ?? ?? ?? 01 00"},
        // x86-64: RIP-relative displacements, and 64-bit immediates.
        {"lea rax, [rip+d]", 0x8664, "48 8D 05 01 02 03 04", "48 8D 05 ?? ?? ?? ??"},
        {"mov rcx, [rip+d]", 0x8664, "48 8B 0D 01 02 03 04", "48 8B 0D ?? ?? ?? ??"},
        {"jmp [rip+d]", 0x8664, "FF 25 01 02 03 04", "FF 25 ?? ?? ?? ??"},
        {"mov [rip+d], imm32", 0x8664, "C7 05 01 02 03 04 01 00 00 00", "C7 05 ?? ?? ?? ?? 01 00 00 00"},
        {"66h prefix, cmp [rip+d], imm16", 0x8664, "66 81 3D E9 7D F2 FF 4D 5A",
         "66 81 3D ?? ?? ?? ?? 4D 5A"},
        {"disp8 is no address", 0x8664, "48 8B 45 F8", "48 8B 45 F8"},
        {"mov r, imm64 inside", 0x8664, "48 B8 00 10 00 40 01 00 00 00", "48 B8 ?? ?? ?? ?? ?? ?? ?? ??"},
        {"mov r, imm64 outside", 0x8664, "48 B8 32 A2 DF 2D 99 2B 00 00", "48 B8 32 A2 DF 2D 99 2B 00 00"},
        {"call rel32, 64-bit", 0x8664, "E8 00 01 00 00", "E8 ?? ?? ?? ??"},
        {"sub rsp, 28h", 0x8664, "48 83 EC 28", "48 83 EC 28"},
        {"mov rax, [rbx+8]", 0x8664, "48 8B 43 08", "48 8B 43 08"},
        // ARM64: page and PC-relative immediates, and the low twelve bits
        // added to a page register.
        {"adrp x0", 0xAA64, "00 00 00 90", "?? ?? ?? ??"},
        {"adrp x0; add x0, x0, #lo12", 0xAA64, "00 00 00 90 00 40 00 91", "?? ?? ?? ?? | 00 ?? ?? 91"},
        {"adrp x1; ldr x2, [x1, #lo12]", 0xAA64, "01 00 00 90 22 04 40 F9", "?? ?? ?? ?? | 22 ?? ?? F9"},
        {"add sp, sp, #16", 0xAA64, "FF 43 00 91", "FF 43 00 91"},
        {"bl", 0xAA64, "05 00 00 94", "?? ?? ?? ??"},
        {"b", 0xAA64, "05 00 00 14", "?? ?? ?? ??"},
        {"b.eq", 0xAA64, "40 00 00 54", "?? ?? ?? 54"},
        {"cbz x0", 0xAA64, "40 00 00 B4", "?? ?? ?? B4"},
        {"tbnz w0, #3", 0xAA64, "40 00 18 37", "?? ?? ?? 37"},
        {"adr x0", 0xAA64, "00 00 00 10", "?? ?? ?? ??"},
        {"ldr x0, literal", 0xAA64, "40 00 00 58", "?? ?? ?? 58"},
        {"stp x29, x30, [sp, #-16]!", 0xAA64, "FD 7B BF A9", "FD 7B BF A9"},
        // Other machines: every code byte is kept, one unit each.
        {"ARM Thumb-2, not decoded", 0x1C4, "2D E9 F0 4F", "2D | E9 | F0 | 4F"},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(MaskOf(c), c.mask) << c.what;
}

TEST(MaskOperandsTest, DecodingEndsWithTheCode) {
    const struct {
        const char* what;
        std::uint16_t machine;
        const char* code;
        std::size_t code_length;
        const char* mask;
    } cases[] = {
        {"an instruction cut by the end of the code", 0x14C, "55 8B EC", 2, "55"},
        {"an instruction cut by the 32 bytes", 0x14C,
         "90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 90 E8 00 00",
         32,
         "90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 | 90 "
         "| 90 | "
         "90 | 90 | 90 | 90 | 90 | 90 | 90 | 90"},
        {"a byte that is no instruction", 0x8664, "48 83 EC 28 06 90", 6, "48 83 EC 28"},
        {"no code at all", 0x8664, "48 83 EC 28", 0, ""},
        {"a half ARM64 instruction", 0xAA64, "FD 7B BF A9 FD 03", 6, "FD 7B BF A9"},
    };
    for (const auto& c : cases) {
        Sample sample = SampleOf(c.machine, kBase64, kImageSize, c.code);
        sample.code_length = c.code_length;
        EXPECT_EQ(MaskText(MaskOperands(sample)), c.mask) << c.what;
    }
}

TEST(MaskOperandsTest, PastTheCodeTheBytesFollowAsTheyStand) {
    // A .NET entry stub, last in its section: padding after it.
    Sample stub = SampleOf(0x14C, kBase32, kImageSize, "FF 25 00 20 40 00 00 00 00 CC");
    stub.code_length = 6;
    EXPECT_EQ(MaskText(MaskOperands(stub)), "FF 25 ?? ?? ?? ??");
    std::string past = "FF 25 ?? ?? ?? ?? | 00 | 00 | 00 | CC";
    for (int k = 10; k < 32; ++k) past += " | 00";
    EXPECT_EQ(MaskText(MaskOperands(stub, MaskRules{true, false})), past);
    // Code that stops decoding before its end gets nothing after it.
    Sample cut = SampleOf(0x8664, kBase64, kImageSize, "48 83 EC 28 06 90 90 90");
    cut.code_length = 6;
    EXPECT_EQ(MaskText(MaskOperands(cut, MaskRules{true, false})), "48 83 EC 28");
}

TEST(MaskOperandsTest, EndingAtAJumpLeavesOutWhatTheLinkerPutNext) {
    const MaskCase cases[] = {
        {"a call, then a jump to the rest of the start-up code", 0x14C,
         "E8 10 02 00 00 E9 7A FE FF FF 8B FF 55 8B EC", "E8 ?? ?? ?? ?? | E9 ?? ?? ?? ??"},
        {"a short jump back", 0x14C, "31 C0 EB F0 55 8B EC", "31 C0 | EB ??"},
        {"a jump through an import slot, its fill kept", 0x14C, "FF 25 00 20 40 00 CC CC 55 8B EC",
         "FF 25 ?? ?? ?? ?? | CC | CC"},
        {"a return and its fill", 0x8664, "48 83 C4 28 C3 CC CC CC 48 83 EC 28",
         "48 83 C4 28 | C3 | CC | CC | CC"},
        {"a conditional jump goes on", 0x14C, "85 C0 75 05 E9 00 00 00 00 90 55",
         "85 C0 | 75 ?? | E9 ?? ?? ?? ?? | 90"},
        {"a jump into the routine's own loop goes on", 0x14C, "31 C0 EB 0A 90 90 90 90 8A 06 46 40 EB F8",
         "31 C0 | EB ?? | 90 | 90 | 90 | 90 | 8A 06 | 46 | 40 | EB ??"},
        {"an ARM64 return and a NOP", 0xAA64, "FD 7B C1 A8 C0 03 5F D6 1F 20 03 D5 FD 7B BF A9",
         "FD 7B C1 A8 | C0 03 5F D6 | 1F 20 03 D5"},
        {"an ARM64 branch back", 0xAA64, "1F 20 03 D5 FE FF FF 17 FD 7B BF A9", "1F 20 03 D5 | ?? ?? ?? ??"},
        {"an ARM64 B.cond goes on", 0xAA64, "40 00 00 54 1F 20 03 D5 C0 03 5F D6",
         "?? ?? ?? 54 | 1F 20 03 D5 | C0 03 5F D6"},
    };
    for (const MaskCase& c : cases) EXPECT_EQ(MaskOf(c, MaskRules{false, true}), c.mask) << c.what;
}

// The code as masked from an image whose entry point lies at `entry_rva`.
std::string MaskAt(std::uint16_t machine, std::uint32_t entry_rva, const std::string& hex,
                   const MaskRules& rules = {}) {
    Sample sample = SampleOf(machine, machine == 0x14C ? kBase32 : kBase64, kImageSize, hex);
    sample.entry_rva = entry_rva;
    return MaskText(MaskOperands(sample, rules));
}

// `times` bytes as code ("CC CC"), and as the one-byte units that follow
// an instruction in a mask (" | CC | CC").
std::string Repeat(const std::string& byte, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += (k > 0 ? " " : "") + byte;
    return text;
}
std::string Units(const std::string& byte, int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += " | " + byte;
    return text;
}

// A case whose entry point lies at `entry_rva`, where the fill boundary
// falls by the address.
struct PlacedCase {
    const char* what;
    std::uint16_t machine;
    std::uint32_t entry_rva;
    std::string code;
    std::string mask;
};

TEST(MaskOperandsTest, FillAfterAJumpIsKeptUpToTheNextSixteenByteBoundary) {
    const std::string go = "E9 ?? ?? ?? ??";
    const PlacedCase cases[] = {
        // A jump to the rest of the start-up code: the next function starts
        // 32 bytes after the entry in one build, 16 in another.
        {"next function at 32", 0x8664, 0x1000, "E9 00 10 00 00 " + Repeat("CC", 27), go + Units("CC", 11)},
        {"next function at 16", 0x8664, 0x1000,
         "E9 00 10 00 00 " + Repeat("CC", 11) + " 48 83 EC 28 48 8B 05", go + Units("CC", 11)},
        {"entry 8 bytes into its 16", 0x8664, 0x1008, "E9 00 10 00 00 " + Repeat("CC", 27),
         go + Units("CC", 3)},
        {"the jump ends on a boundary", 0x8664, 0x100B, "E9 00 10 00 00 " + Repeat("CC", 27), go},
        {"00h fill", 0x14C, 0x1000, "C3 00 00 00", "C3 | 00 | 00 | 00"},
        {"the code after fill that stops short of the boundary", 0x14C, 0x1000, "C3 90 90 90 55 8B EC",
         "C3 | 90 | 90 | 90"},
        {"multi-byte NOPs up to the boundary", 0x8664, 0x1000,
         "48 8B 05 00 10 00 00 C7 00 00 00 00 00 E9 00 10 00 00 66 66 2E 0F 1F 84 00 00 00 00 00 0F 1F 00",
         "48 8B 05 ?? ?? ?? ?? | C7 00 00 00 00 00 | E9 ?? ?? ?? ?? | 66 66 2E 0F 1F 84 00 00 00 00 00 | "
         "0F 1F 00"},
        {"a NOP that reaches past the boundary is left out", 0x8664, 0x1008,
         "48 8B 05 00 10 00 00 C7 00 00 00 00 00 E9 00 10 00 00 66 66 2E 0F 1F 84 00 00 00 00 00 0F 1F 00",
         "48 8B 05 ?? ?? ?? ?? | C7 00 00 00 00 00 | E9 ?? ?? ?? ??"},
        {"NOPs of other lengths", 0x8664, 0x1000, "C3 0F 1F 40 00 0F 1F 44 00 00 66 90 0F 1F 00 90 48 89 C8",
         "C3 | 0F 1F 40 00 | 0F 1F 44 00 00 | 66 90 | 0F 1F 00 | 90"},
        {"GNU as's 32-bit fill", 0x14C, 0x1000, "C3 8D B4 26 00 00 00 00 8D 76 00 89 F6 90 8D 74 26 00 55",
         "C3 | 8D B4 26 00 00 00 00 | 8D 76 00 | 89 F6 | 90"},
        {"ARM64: a branch, zero words, then the next function", 0xAA64, 0x1000,
         "FD FF FF 17 00 00 00 00 00 00 00 00 00 00 00 00 E5 03 00 AA",
         "?? ?? ?? ?? | 00 00 00 00 | 00 00 00 00 | 00 00 00 00"},
        {"ARM64: a return and NOPs past the boundary", 0xAA64, 0x1008,
         "C0 03 5F D6 1F 20 03 D5 1F 20 03 D5 1F 20 03 D5", "C0 03 5F D6 | 1F 20 03 D5"},
        // No fill: what follows the jump is decoded on, as it always was.
        {"no fill after the jump", 0x14C, 0x1000, "E9 00 10 00 00 55 8B EC", "E9 ?? ?? ?? ?? | 55 | 8B EC"},
        {"PAUSE is no fill", 0x14C, 0x1000, "C3 F3 90 C3", "C3 | F3 90 | C3"},
        {"REX.B 90h is an exchange, no fill", 0x8664, 0x1000, "C3 41 90 C3", "C3 | 41 90 | C3"},
        {"a call is followed by its routine", 0x14C, 0x1000, "E8 00 10 00 00 90 90 C3",
         "E8 ?? ?? ?? ?? | 90 | 90 | C3"},
        {"a return's stack size is no jump target", 0x14C, 0x1000, "C2 0C 00 90 90 90 55 8B EC",
         "C2 0C 00 | 90 | 90 | 90"},
        {"a jump to just after its fill leaves the routine", 0x14C, 0x1000, "EB 02 90 90 55 8B EC",
         "EB ?? | 90 | 90"},
        {"a jump back into the routine leaves it here", 0x14C, 0x1000, "90 90 EB FC 90 90 55 8B EC",
         "90 | 90 | EB ?? | 90 | 90"},
    };
    for (const auto& c : cases) EXPECT_EQ(MaskAt(c.machine, c.entry_rva, c.code), c.mask) << c.what;
}

TEST(MaskOperandsTest, TheNextRoutineIsDecodedWhereTheFillEndsOnTheBoundary) {
    const std::string branch = "?? ?? ?? ?? | 00 00 00 00 | 00 00 00 00 | 00 00 00 00";
    const PlacedCase cases[] = {
        {"ARM64: a branch, zero words, then the next function's prologue", 0xAA64, 0x1000,
         "FD FF FF 17 00 00 00 00 00 00 00 00 00 00 00 00 E5 03 00 AA E6 03 01 AA 01 00 00 94",
         branch + " | E5 03 00 AA | E6 03 01 AA | ?? ?? ?? ??"},
        {"x86-64: a jump, INT3s, then the next function", 0x8664, 0x1000,
         "E9 00 10 00 00 " + Repeat("CC", 11) + " 48 83 EC 28 48 8B 05 00 10 00 00",
         "E9 ?? ?? ?? ??" + Units("CC", 11) + " | 48 83 EC 28 | 48 8B 05 ?? ?? ?? ??"},
        // Fill past the boundary: the next function lies where its own
        // alignment puts it, so the code ends at the boundary.
        {"fill that runs past the boundary", 0xAA64, 0x1000, "FD FF FF 17 " + Repeat("00", 28), branch},
        {"fill that stops short of the boundary", 0x8664, 0x1000, "E9 00 10 00 00 CC CC 48 83 EC 28 C3",
         "E9 ?? ?? ?? ?? | CC | CC"},
        // Only the first routine after the entry is followed: its own
        // return and fill end the code, whatever follows them.
        {"the next routine's return ends it", 0x8664, 0x1008,
         "EB F0 CC CC CC CC CC CC 31 C0 C3 CC CC CC CC CC 55 48 89 E5",
         "EB ??" + Units("CC", 6) + " | 31 C0 | C3" + Units("CC", 5)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MaskAt(c.machine, c.entry_rva, c.code, MaskRules{false, true, true}), c.mask) << c.what;
        EXPECT_EQ(MaskAt(c.machine, c.entry_rva, c.code, MaskRules{false, false, true}), c.mask) << c.what;
    }
}

TEST(MaskOperandsTest, EndingAtACallLeavesOutTheProgramsOwnCode) {
    const MaskCase cases[] = {
        {"a frame, the unit table and the run-time's call", 0x14C,
         "55 8B EC 83 C4 F0 B8 10 20 40 00 E8 90 00 00 00 A1 00 30 40 00 8B 00 E8",
         "55 | 8B EC | 83 C4 F0 | B8 ?? ?? ?? ?? | E8 ?? ?? ?? ??"},
        {"a call through an import slot", 0x14C, "6A 00 FF 15 00 20 40 00 50 E8",
         "6A 00 | FF 15 ?? ?? ?? ??"},
        {"a jump before any call still ends the code with its fill", 0x14C, "31 C0 C3 CC E8 00 00 00 00",
         "31 C0 | C3 | CC"},
        {"no call: the code runs on", 0x14C, "55 8B EC 5D C3", "55 | 8B EC | 5D | C3"},
        {"an ARM64 BL", 0xAA64, "FD 7B BF A9 FD 03 00 91 05 00 00 94 E0 03 00 2A",
         "FD 7B BF A9 | FD 03 00 91 | ?? ?? ?? ??"},
        {"an ARM64 BLR", 0xAA64, "FD 7B BF A9 00 01 3F D6 E0 03 00 2A", "FD 7B BF A9 | 00 01 3F D6"},
    };
    MaskRules rules;
    rules.end_at_call = true;
    for (const MaskCase& c : cases) EXPECT_EQ(MaskOf(c, rules), c.mask) << c.what;
    // The code so held whole counts its operands toward the minimum.
    const MaskedCode held = MaskOperands(SampleOf(0x14C, kBase32, kImageSize, cases[0].code), rules);
    EXPECT_EQ(held.exit_end, 16U);
    EXPECT_EQ(LineWeight(held), 16U);
    EXPECT_EQ(CountOfKind(held, TokenKind::Fixed), 8U);
}

TEST(MaskOperandsTest, PastTheCodeFollowsFillThatRunsToTheCodesEnd) {
    // A stub last in its section: the fill runs to the end of the code and
    // the section's padding follows.
    Sample tail = SampleOf(0x14C, kBase32, kImageSize, "FF 25 00 20 40 00 00 00 00 CC");
    tail.entry_rva = 0x2006;
    std::string whole = "FF 25 ?? ?? ?? ?? | 00 | 00 | 00 | CC";
    for (int k = 10; k < 32; ++k) whole += " | 00";
    EXPECT_EQ(MaskText(MaskOperands(tail, MaskRules{true, false})), whole);
    EXPECT_EQ(MaskText(MaskOperands(tail, MaskRules{true, true})), whole);
    // Without --past-code the fill ends at the boundary, ten bytes on.
    EXPECT_EQ(MaskText(MaskOperands(tail, MaskRules{})), "FF 25 ?? ?? ?? ?? | 00 | 00 | 00 | CC");
    // Fill that another routine follows is alignment, whatever the option.
    Sample next = SampleOf(0x14C, kBase32, kImageSize, "FF 25 00 20 40 00 CC CC 55 8B");
    next.entry_rva = 0x2000;
    EXPECT_EQ(MaskText(MaskOperands(next, MaskRules{true, false})), "FF 25 ?? ?? ?? ?? | CC | CC");
}

TEST(MaskOperandsTest, TheWeightOfAWholeRoutineCountsItsOperands) {
    const struct {
        const char* what;
        std::uint32_t entry_rva;
        const char* code;
        MaskRules rules;
        std::size_t weight;
    } cases[] = {
        {"a call and a jump, ended there", 0x1000, "E8 10 02 00 00 E9 7A FE FF FF 8B FF", {false, true}, 10},
        {"the same, its fill kept", 0x1000, "E8 10 02 00 00 E9 7A FE FF FF CC CC 3B 0D", {false, false}, 12},
        {"the same, decoded on into the next function",
         0x1000,
         "E8 10 02 00 00 E9 7A FE FF FF 8B FF",
         {false, false},
         4},
        {"cut by the end of the code, no jump", 0x1000, "E8 10 02 00 00 6A 01", {false, false}, 3},
    };
    for (const auto& c : cases) {
        Sample sample = SampleOf(0x14C, kBase32, kImageSize, c.code);
        sample.entry_rva = c.entry_rva;
        EXPECT_EQ(LineWeight(MaskOperands(sample, c.rules)), c.weight) << c.what;
    }
}

TEST(MergeCodeTest, DisagreementsAndPartingBoundaries) {
    const struct {
        const char* what;
        std::uint16_t machine;
        const char* a;
        const char* b;
        const char* merged;
    } cases[] = {
        {"an immediate that differs", 0x14C, "83 EC 10 55", "83 EC 20 55", "83 EC !! | 55"},
        {"an operand in one, equal bytes in both", 0x14C, "E8 00 00 00 00 C3", "E8 00 00 00 00 C3",
         "E8 ?? ?? ?? ?? | C3"},
        {"boundaries part after the first", 0x14C, "55 B8 01 00 00 00 C3", "55 6A 01 58 C3", "55"},
        {"the shorter ends the merge", 0x14C, "55 8B EC 5D", "55 8B EC", "55 | 8B EC"},
        {"bytes only: each differing byte", 0x1C4, "2D E9 F0 4F", "2D E9 00 4F", "2D | E9 | !! | 4F"},
    };
    for (const auto& c : cases) {
        const MaskedCode merged = MergeCode(MaskOperands(SampleOf(c.machine, kBase32, kImageSize, c.a)),
                                            MaskOperands(SampleOf(c.machine, kBase32, kImageSize, c.b)));
        EXPECT_EQ(MaskText(merged), c.merged) << c.what;
    }
}

TEST(MergeCodeTest, TokensEndAtTheLastFixedByte) {
    const MaskedCode merged =
        MergeCode(MaskOperands(SampleOf(0x14C, kBase32, kImageSize, "55 8B EC E8 00 00 00 00 6A 01")),
                  MaskOperands(SampleOf(0x14C, kBase32, kImageSize, "55 8B EC E8 10 00 00 00 6A 02")));
    EXPECT_EQ(TokenText(merged), "55 8B EC E8 ?? ?? ?? ?? 6A");
    EXPECT_EQ(TokenCount(merged), 9u);
    EXPECT_EQ(CountOfKind(merged, TokenKind::Fixed), 5u);
    EXPECT_EQ(CountOfKind(merged, TokenKind::Operand), 4u);
    EXPECT_EQ(CountOfKind(merged, TokenKind::Disagree), 0u);  // the last one lies past the tokens
}

}  // namespace
}  // namespace vexa
