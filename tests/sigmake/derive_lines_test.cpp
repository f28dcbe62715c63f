#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pe_builder.h"
#include "sigmake/sigmake.h"
#include "signature/signature.h"

namespace vexa {
namespace {

MaskedCode Masked(const std::string& hex) {
    Sample sample;
    sample.machine = 0x14C;
    sample.image_base = 0x400000;
    sample.size_of_image = 0x20000;
    const std::string bytes = vexa_test::HexBytes(hex);
    for (std::size_t k = 0; k < bytes.size(); ++k) sample.code[k] = static_cast<std::uint8_t>(bytes[k]);
    sample.code_length = bytes.size();
    return MaskOperands(sample);
}

std::string FileText(const std::vector<DerivedLine>& lines) {
    std::string text;
    for (const DerivedLine& line : lines)
        text += line.kept ? SignatureFileLine(line) : "(left out) " + TokenText(line.code) + "\r\n";
    return text;
}

// Two start-up routines, each in builds that differ in addresses and one
// stack size, and a stub too short to name anything.
const char* const kFrameA1 =
    "55 8B EC 6A FF 68 00 10 40 00 68 20 10 40 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58";
const char* const kFrameA2 =
    "55 8B EC 6A FF 68 80 12 40 00 68 A0 13 40 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58";
const char* const kFrameA3 =
    "55 8B EC 6A FF 68 40 11 40 00 68 00 15 40 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 68";
const char* const kUnpackB1 =
    "60 BE 00 10 40 00 8D BE 00 F0 FF FF 57 83 CD FF EB 10 90 90 90 90 90 90 8A 06 46 88 07 47 01 DB";
const char* const kUnpackB2 =
    "60 BE 00 30 41 00 8D BE 00 E0 FE FF 57 83 CD FF EB 10 90 90 90 90 90 90 8A 06 46 88 07 47 01 DB";
const char* const kStub = "C3";

TEST(DeriveLinesTest, OneLinePerStartUpRoutineLargestFirst) {
    const std::vector<MaskedCode> samples = {Masked(kUnpackB1), Masked(kFrameA1),  Masked(kStub),
                                             Masked(kFrameA2),  Masked(kUnpackB2), Masked(kFrameA3)};
    const std::vector<DerivedLine> lines = DeriveLines("Tool", samples, kMinFixedBytes);
    EXPECT_EQ(FileText(lines),
              "Tool, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 "
              "83 EC\r\n"
              "Tool (variant 2), 60 BE ?? ?? ?? ?? 8D BE ?? ?? ?? ?? 57 83 CD FF EB ?? 90 90 90 90 90 90 8A "
              "06 46 88 "
              "07 47 01 DB\r\n"
              "(left out) C3\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].members, (std::vector<std::size_t>{1, 3, 5}));
    EXPECT_EQ(lines[1].members, (std::vector<std::size_t>{0, 4}));
    EXPECT_EQ(lines[2].members, (std::vector<std::size_t>{2}));
    EXPECT_FALSE(lines[2].kept);
    EXPECT_EQ(CountOfKind(lines[0].code, TokenKind::Operand), 8u);
}

TEST(DeriveLinesTest, ALineThatRunsOnInSomeBuildsMergesIntoTheShorterOne) {
    // The same routine: where it ends, one build goes on into whatever
    // function the linker put after it.
    const std::vector<MaskedCode> samples = {
        Masked("83 EC 1C E8 00 10 00 00 83 C4 1C C3 90 90 90 90"),
        Masked("83 EC 1C E8 40 10 00 00 83 C4 1C C3 90 90 90 90 B8 01 00 00 00 C3 90 90 90 90 90 90 90 90 90 "
               "90"),
        Masked("83 EC 1C E8 80 20 00 00 83 C4 1C C3 90 90 90 90 55 89 E5 83 EC 18 8B 45 08 89 04 24 E8 00 00 "
               "00"),
    };
    // The line ends at the return: the fill after it is the assembler's.
    EXPECT_EQ(FileText(DeriveLines("Tool", samples, kMinFixedBytes)),
              "Tool, 83 EC 1C E8 ?? ?? ?? ?? 83 C4 1C C3\r\n");
    // Without fill after the return, the builds that run on are decoded on
    // into their next function, and merge whole into the one that ends.
    const std::vector<MaskedCode> packed = {
        Masked("83 EC 1C E8 00 10 00 00 83 C4 1C C3"),
        Masked("83 EC 1C E8 40 10 00 00 83 C4 1C C3 B8 01 00 00 00 C3 55 89 E5 83 EC 18 8B 45 08 89 04 24"),
        Masked("83 EC 1C E8 80 20 00 00 83 C4 1C C3 55 89 E5 83 EC 18 8B 45 08 89 04 24 E8 00 00 00 00"),
    };
    EXPECT_EQ(FileText(DeriveLines("Tool", packed, kMinFixedBytes)),
              "Tool, 83 EC 1C E8 ?? ?? ?? ?? 83 C4 1C C3\r\n");
}

TEST(DeriveLinesTest, TheFillAfterTheExitCountsOnlyForARoutineTooShortWithoutIt) {
    // The same routine from two assemblers, each of which fills after the
    // return its own way, in sample sets that hold only one of them: the
    // lines are the same and name both. Fill that an operating system's
    // linker or another assembler puts there is no part of the start-up.
    for (const char* fill : {"90 90 90 90", "8D 74 26 00", "0F 1F 40 00"}) {
        SCOPED_TRACE(fill);
        const std::vector<MaskedCode> one = {
            Masked(std::string("83 EC 1C E8 00 10 00 00 83 C4 1C C3 ") + fill)};
        EXPECT_EQ(FileText(DeriveLines("Tool", one, kMinFixedBytes)),
                  "Tool, 83 EC 1C E8 ?? ?? ?? ?? 83 C4 1C C3\r\n");
    }
    // A routine of fewer fixed bytes than the minimum keeps the fill up to
    // the boundary: without it no line would be left, and the fill tells
    // its toolchain.
    const std::vector<MaskedCode> stub = {Masked("E9 00 10 00 00 CC CC CC CC CC CC CC CC CC CC CC"),
                                          Masked("E9 40 20 00 00 CC CC CC CC CC CC CC CC CC CC CC")};
    EXPECT_EQ(FileText(DeriveLines("Stub", stub, kMinFixedBytes)),
              "Stub, E9 ?? ?? ?? ?? CC CC CC CC CC CC CC CC CC CC CC\r\n");
    // The minimum decides: with a higher one the routine above is short too.
    const std::vector<MaskedCode> frame = {Masked("83 EC 1C E8 00 10 00 00 83 C4 1C C3 90 90 90 90")};
    EXPECT_EQ(FileText(DeriveLines("Tool", frame, 9)),
              "Tool, 83 EC 1C E8 ?? ?? ?? ?? 83 C4 1C C3 90 90 90 90\r\n");
}

TEST(DeriveLinesTest, TheOrderOfTheSamplesChangesNothing) {
    const std::vector<MaskedCode> all = {Masked(kFrameA1),  Masked(kFrameA2),  Masked(kFrameA3),
                                         Masked(kUnpackB1), Masked(kUnpackB2), Masked(kStub)};
    std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5};
    const std::string first = FileText(DeriveLines("Tool", all, kMinFixedBytes));
    do {
        std::vector<MaskedCode> samples;
        for (const std::size_t i : order) samples.push_back(all[i]);
        ASSERT_EQ(FileText(DeriveLines("Tool", samples, kMinFixedBytes)), first);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(DeriveLinesTest, MinimumOfFixedBytes) {
    const std::vector<MaskedCode> samples = {Masked(kFrameA1), Masked(kFrameA3)};
    // Merged: 23 fixed and 8 operands; each alone: 24 fixed.
    const std::vector<DerivedLine> merged = DeriveLines("Tool", samples, 23);
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_TRUE(merged[0].kept);
    // A merge that would fall below the minimum keeps the builds apart.
    const std::vector<DerivedLine> apart = DeriveLines("Tool", samples, 24);
    ASSERT_EQ(apart.size(), 2u);
    EXPECT_TRUE(apart[0].kept && apart[1].kept);
    EXPECT_EQ(apart[1].name, "Tool (variant 2)");
    const std::vector<DerivedLine> none = DeriveLines("Tool", samples, 25);
    EXPECT_TRUE(!none[0].kept && !none[1].kept);
    // A call: one fixed byte, whatever the minimum, even none.
    EXPECT_TRUE(DeriveLines("Tool", {Masked("E8 00 10 00 00")}, 1)[0].kept);
    EXPECT_FALSE(DeriveLines("Tool", {Masked("E8 00 10 00 00")}, 2)[0].kept);
}

TEST(DeriveLinesTest, EveryLineMatchesEachOfItsSamples) {
    const std::vector<std::string> hex = {kFrameA1, kFrameA2, kFrameA3, kUnpackB1, kUnpackB2};
    std::vector<MaskedCode> samples;
    for (const std::string& h : hex) samples.push_back(Masked(h));
    for (const DerivedLine& line : DeriveLines("Tool", samples, kMinFixedBytes)) {
        std::string text = SignatureFileLine(line);
        text.resize(text.size() - 2);
        const std::optional<SignatureLine> parsed = ParseSignatureLine(text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->Name, line.name);
        for (const std::size_t member : line.members) {
            CodeDump code{};
            const std::string bytes = vexa_test::HexBytes(hex[member]);
            std::copy(bytes.begin(), bytes.end(), code.begin());
            SignaturePattern pattern;
            pattern.fill(' ');
            BuildSignaturePattern(*parsed, code, pattern);
            EXPECT_EQ(MatchCount(*parsed, pattern, code), TokenCount(line.code))
                << text << " / " << hex[member];
        }
    }
}

// One sample of an image of `machine` whose entry point lies at `rva`.
struct Placed {
    std::uint32_t rva;
    std::string code;
};

std::string Cc(int times) {
    std::string text;
    for (int k = 0; k < times; ++k) text += " CC";
    return text;
}

TEST(DeriveLinesTest, FillAndTheNextFunctionWhereverAlignmentPutsThem) {
    const struct {
        const char* what;
        std::uint16_t machine;
        MaskRules rules;
        std::vector<Placed> samples;
        const char* lines;
    } cases[] = {
        {"the next function 32 bytes on in one build, 16 in another, 48 in a third",
         0x8664,
         {},
         {{0x61A80, "E9 00 10 00 00" + Cc(27)},
          {0x51A40, "E9 00 20 00 00" + Cc(11) + " 48 83 EC 28 48 8B 05 00 10 00 00 C7 00 00 00"},
          {0x41A00, "E9 00 30 00 00" + Cc(27)}},
         "Tool, E9 ?? ?? ?? ?? CC CC CC CC CC CC CC CC CC CC CC\r\n"},
        {"entries at different places of their 16 bytes keep the fill that all of them leave",
         0x8664,
         {},
         {{0x61A80, "E9 00 10 00 00" + Cc(27)},
          {0x51A48, "E9 00 20 00 00" + Cc(3) + " 48 83 EC 28 48 8B 05"}},
         "Tool, E9 ?? ?? ?? ?? CC CC CC\r\n"},
        {"a call and a jump whose next function follows at once or after fill: one line at the default "
         "minimum",
         0x14C,
         {false, true},
         {{0x14F7, "E8 10 02 00 00 E9 7A FE FF FF 8B FF 55 8B EC 56 8B 75 08 56 E8"},
          {0x12A2, "E8 44 03 00 00 E9 0B FD FF FF CC CC 3B 0D 04 30 40 00 75 02 C3"},
          {0x1316, "E8 44 05 00 00 E9 0B FC FF FF 90 90 90 90 90 90 55 8B EC"}},
         "Tool, E8 ?? ?? ?? ?? E9\r\n"},
        {"a lone jump is too little of a routine",
         0x14C,
         {false, true},
         {{0x1000, "E9 10 02 00 00 8B FF 55 8B EC"}, {0x2000, "E9 20 03 00 00 55 8B EC 83 EC 10"}},
         "(left out) E9\r\n"},
    };
    for (const auto& c : cases) {
        std::vector<MaskedCode> masked;
        for (const Placed& placed : c.samples) {
            Sample sample;
            sample.machine = c.machine;
            sample.image_base = c.machine == 0x14C ? 0x400000 : 0x140000000;
            sample.size_of_image = 0x80000;
            sample.entry_rva = placed.rva;
            const std::string bytes = vexa_test::HexBytes(placed.code);
            std::copy(bytes.begin(), bytes.end(), sample.code.begin());
            sample.code_length = bytes.size();
            masked.push_back(MaskOperands(sample, c.rules));
        }
        EXPECT_EQ(FileText(DeriveLines("Tool", masked, kMinFixedBytes)), c.lines) << c.what;
    }
}

TEST(NameProblemTest, NamesTheFileFormatCannotHold) {
    for (const char* bad : {"", "A, B", "A\rB", "A\nB", "A\x1A", "#A", " A", "A "}) {
        EXPECT_NE(NameProblem(bad), nullptr) << bad;
    }
    for (const char* good : {"GCC/Clang 64-bit DLL", "Tool (variant 2)", "A#B", "x"}) {
        EXPECT_EQ(NameProblem(good), nullptr) << good;
    }
}

}  // namespace
}  // namespace vexa
