// vexa-sigmake as a user runs it: sample files in a folder, lines on
// standard output, the summary and every refusal on standard error.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_images.h"
#include "option_docs.h"
#include "pe_builder.h"
#include "run_tool.h"
#include "sigmake/front.h"
#include "temp_dir.h"
#include "tool_cases.h"

namespace {

using vexa_test::kSampleBuild1;
using vexa_test::kSampleBuild2;
using vexa_test::kSampleOther;
using vexa_test::RunTool;
using vexa_test::TempDir;

// A PE32 sample whose entry point holds `code`, the whole of its section.
std::string SampleImage(std::uint16_t machine, const std::string& code) {
    return vexa_test::EntryCodeImage(machine, code, false);
}

// A PE32+ x86-64 sample whose entry point lies `offset` bytes into its
// section, where `code` starts; the section's bytes before it are INT3s.
std::string PlacedImage64(std::uint32_t offset, const std::string& code) {
    vexa_test::ImageLayout layout;
    layout.Machine = 0x8664;
    layout.SizeOfOptionalHeader = 240;
    layout.AddressOfEntryPoint = 0x1000 + offset;
    const std::string bytes = std::string(offset, '\xCC') + vexa_test::HexBytes(code);
    layout.sections = {{".text", static_cast<std::uint32_t>(bytes.size()), 0x1000, 0x200, 0x200}};
    layout.patches = {{0x200, bytes}};
    std::string image = vexa_test::BuildImage64(layout, 0x1000);
    vexa_test::StoreU32(image, 0x80 + 80, 0x2000);  // SizeOfImage
    return image;
}

std::string Int3s(int count) {
    std::string text;
    for (int k = 0; k < count; ++k) text += " CC";
    return text;
}

TEST(SigmakeEndToEndTest, LinesOnStandardOutputSummaryOnStandardError) {
    TempDir dir;
    dir.Write("a.exe", SampleImage(0x14C, kSampleBuild1));
    dir.Write("b.exe", SampleImage(0x14C, kSampleBuild2));
    const vexa_test::ToolRun run = RunTool({"Example C runtime", "a.exe", "b.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.out,
        "Example C runtime, 55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 "
        "00 00 83 EC\r\n");
    EXPECT_EQ(
        run.err,
        "vexa-sigmake: 2 samples (x86), 1 cluster\n"
        "vexa-sigmake: Example C runtime: 2 samples, 31 tokens, 23 fixed, 8 wildcarded as operands, 0 by "
        "disagreement\n");
    // The order of the files changes no byte of either stream.
    const vexa_test::ToolRun reversed = RunTool({"Example C runtime", "b.exe", "a.exe"}, dir.path);
    EXPECT_EQ(reversed.out, run.out);
    EXPECT_EQ(reversed.err, run.err);
}

TEST(SigmakeEndToEndTest, ClustersVariantsAndLeftOutLines) {
    TempDir dir;
    dir.Write("a.exe", SampleImage(0x14C, kSampleBuild1));
    dir.Write("b.exe", SampleImage(0x14C, kSampleBuild2));
    dir.Write("c.exe", SampleImage(0x14C, kSampleOther));
    dir.Write("d.exe", SampleImage(0x14C, "C3"));
    const vexa_test::ToolRun run =
        RunTool({"--min-fixed", "10", "T", "d.exe", "c.exe", "b.exe", "a.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.out,
        "T, 55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC\r\n"
        "T (variant 2), 60 BE ?? ?? ?? ?? 8D BE 00 F0 FF FF 57 83 CD FF EB ?? 90 90 90 90 90 90 8A 06 46 88 "
        "07 "
        "47 01 DB\r\n");
    EXPECT_NE(run.err.find("vexa-sigmake: 4 samples (x86), 3 clusters\n"), std::string::npos) << run.err;
    EXPECT_NE(
        run.err.find("vexa-sigmake: left out a line of 1 sample, 1 token, 1 fixed, 0 wildcarded as "
                     "operands, 0 by disagreement: fewer than 10 fixed bytes would claim unrelated files\n"),
        std::string::npos)
        << run.err;
}

TEST(SigmakeEndToEndTest, EndAtJumpMakesOneLineOfOneRoutineWhateverFollowsIt) {
    // A call and a jump, then each program's own neighbour.
    TempDir dir;
    dir.Write("a.exe", SampleImage(0x14C, "E8 10 02 00 00 E9 7A FE FF FF 8B FF 55 8B EC 56 8B 75 08 56 E8"));
    dir.Write("b.exe", SampleImage(0x14C, "E8 44 03 00 00 E9 0B FD FF FF CC CC 3B 0D 04 30 40 00 75 02 C3"));
    const vexa_test::ToolRun split = RunTool({"--min-fixed", "2", "V", "a.exe", "b.exe"}, dir.path);
    EXPECT_EQ(split.status, 0);
    EXPECT_NE(split.err.find("2 clusters"), std::string::npos) << split.err;
    const vexa_test::ToolRun run =
        RunTool({"--min-fixed", "2", "--end-at-jump", "V", "a.exe", "b.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "V, E8 ?? ?? ?? ?? E9\r\n");
    EXPECT_EQ(run.err,
              "vexa-sigmake: 2 samples (x86), 1 cluster\n"
              "vexa-sigmake: V: 2 samples, 6 tokens, 2 fixed, 4 wildcarded as operands, 0 by disagreement\n");
}

TEST(SigmakeEndToEndTest, EndAtJumpNeedsNoLowerMinimumForACallAndAJump) {
    TempDir dir;
    dir.Write("a.exe", SampleImage(0x14C, "E8 10 02 00 00 E9 7A FE FF FF 8B FF 55 8B EC 56 8B 75 08 56 E8"));
    dir.Write("b.exe", SampleImage(0x14C, "E8 44 03 00 00 E9 0B FD FF FF CC CC 3B 0D 04 30 40 00 75 02 C3"));
    const vexa_test::ToolRun run = RunTool({"--end-at-jump", "V", "a.exe", "b.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "V, E8 ?? ?? ?? ?? E9\r\n");
    EXPECT_EQ(run.err,
              "vexa-sigmake: 2 samples (x86), 1 cluster\n"
              "vexa-sigmake: V: 2 samples, 6 tokens, 2 fixed, 4 wildcarded as operands, 0 by disagreement\n");
    // A jump alone is still too little to name a toolchain.
    dir.Write("c.exe", SampleImage(0x14C, "E9 7A FE FF FF 8B FF 55 8B EC"));
    const vexa_test::ToolRun lone = RunTool({"--end-at-jump", "V", "c.exe"}, dir.path);
    EXPECT_EQ(lone.status, 1);
    EXPECT_EQ(lone.out, "");
    EXPECT_EQ(lone.err,
              "vexa-sigmake: 1 sample (x86), 1 cluster\n"
              "vexa-sigmake: left out a line of 1 sample, 1 token, 1 fixed, 0 wildcarded as operands, 0 by "
              "disagreement: fewer than 8 fixed bytes would claim unrelated files\n"
              "vexa-sigmake: no line is left\n");
}

TEST(SigmakeEndToEndTest, OneLineWhereverTheNextFunctionLies) {
    // A jump to the rest of the start-up code, then INT3 fill up to the
    // next function: 32 bytes after the entry in one program, 16 in
    // another, and an entry 8 bytes into its 16 in a third.
    TempDir dir;
    dir.Write("far.exe", PlacedImage64(0, "E9 00 10 00 00" + Int3s(27)));
    dir.Write("near.exe",
              PlacedImage64(0x40, "E9 00 20 00 00" + Int3s(11) + " 48 83 EC 28 48 8B 05 00 10 00 00"));
    dir.Write("mid.exe",
              PlacedImage64(0x88, "E9 00 30 00 00" + Int3s(3) + " 48 83 EC 28 48 8B 05 00 10 00 00"));
    const std::vector<vexa_test::ToolCase> cases = {
        {{"Go", "far.exe", "near.exe"},
         0,
         "Go, E9 ?? ?? ?? ?? CC CC CC CC CC CC CC CC CC CC CC\r\n",
         "vexa-sigmake: 2 samples (x86-64), 1 cluster\n"
         "vexa-sigmake: Go: 2 samples, 16 tokens, 12 fixed, 4 wildcarded as operands, 0 by disagreement\n"},
        {{"--end-at-jump", "Go", "near.exe", "far.exe"},
         0,
         "Go, E9 ?? ?? ?? ?? CC CC CC CC CC CC CC CC CC CC CC\r\n",
         "vexa-sigmake: 2 samples (x86-64), 1 cluster\n"
         "vexa-sigmake: Go: 2 samples, 16 tokens, 12 fixed, 4 wildcarded as operands, 0 by disagreement\n"},
        {{"Go", "far.exe", "mid.exe", "near.exe"},
         0,
         "Go, E9 ?? ?? ?? ?? CC CC CC\r\n",
         "vexa-sigmake: 3 samples (x86-64), 1 cluster\n"
         "vexa-sigmake: Go: 3 samples, 8 tokens, 4 fixed, 4 wildcarded as operands, 0 by disagreement\n"},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

TEST(SigmakeEndToEndTest, NextRoutineTakesTheFunctionAfterAStubsFill) {
    // An entry that is one branch back, zero fill to the boundary, and the
    // same function after it in both programs; the branch distance differs.
    const std::string fill = " 00 00 00 00 00 00 00 00 00 00 00 00";
    const std::string prologue = " E5 03 00 AA E6 03 01 AA FE 0F 14 F8 FD 83 1F F8";
    TempDir dir;
    dir.Write("a.exe", vexa_test::EntryCodeImage(0xAA64, "FD FF FF 17" + fill + prologue, true));
    dir.Write("b.exe", vexa_test::EntryCodeImage(0xAA64, "3C F0 FF 17" + fill + prologue, true));
    const std::vector<vexa_test::ToolCase> cases = {
        {{"--next-routine", "Go", "a.exe", "b.exe"},
         0,
         "Go, ?? ?? ?? ?? 00 00 00 00 00 00 00 00 00 00 00 00 E5 03 00 AA E6 03 01 AA FE 0F 14 F8 FD 83 1F "
         "F8\r\n",
         "vexa-sigmake: 2 samples (ARM64), 1 cluster\n"
         "vexa-sigmake: Go: 2 samples, 32 tokens, 28 fixed, 4 wildcarded as operands, 0 by disagreement\n"},
        // Without it the line ends with the fill: a branch and zeros.
        {{"Go", "a.exe", "b.exe"},
         0,
         "Go, ?? ?? ?? ?? 00 00 00 00 00 00 00 00 00 00 00 00\r\n",
         "vexa-sigmake: 2 samples (ARM64), 1 cluster\n"
         "vexa-sigmake: Go: 2 samples, 16 tokens, 12 fixed, 4 wildcarded as operands, 0 by disagreement\n"},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

TEST(SigmakeEndToEndTest, EndAtCallMakesOneLineOfMainBlocksWithDifferentFrames) {
    // Two programs' main blocks: their own frame sizes, then the unit table
    // and the run-time's call, then each program's own code.
    TempDir dir;
    dir.Write(
        "a.exe",
        SampleImage(0x14C,
                    "55 8B EC 83 C4 F0 B8 10 10 40 00 E8 90 00 00 00 A1 00 18 40 00 8B 00 E8 00 10 00 00"));
    dir.Write(
        "b.exe",
        SampleImage(0x14C, "55 8B EC 83 C4 C4 B8 80 11 40 00 E8 F0 01 00 00 E8 00 02 00 00 8D 40 00 00 00"));
    const std::vector<vexa_test::ToolCase> cases = {
        {{"--end-at-call", "D", "a.exe", "b.exe"},
         0,
         "D, 55 8B EC 83 C4 ?? B8 ?? ?? ?? ?? E8\r\n",
         "vexa-sigmake: 2 samples (x86), 1 cluster\n"
         "vexa-sigmake: D: 2 samples, 12 tokens, 7 fixed, 4 wildcarded as operands, 1 by disagreement\n"},
        // Without it each program's own code parts them.
        {{"D", "a.exe", "b.exe"},
         0,
         "D, 55 8B EC 83 C4 C4 B8 ?? ?? ?? ?? E8 ?? ?? ?? ?? E8 ?? ?? ?? ?? 8D 40 00 00 00\r\n"
         "D (variant 2), 55 8B EC 83 C4 F0 B8 ?? ?? ?? ?? E8 ?? ?? ?? ?? A1 ?? ?? ?? ?? 8B 00 E8\r\n",
         "vexa-sigmake: 2 samples (x86), 2 clusters\n"
         "vexa-sigmake: D: 1 sample, 26 tokens, 14 fixed, 12 wildcarded as operands, 0 by disagreement; from "
         "a "
         "single sample: nothing shows which bytes other builds change\n"
         "vexa-sigmake: D (variant 2): 1 sample, 24 tokens, 12 fixed, 12 wildcarded as operands, 0 by "
         "disagreement; from a single sample: nothing shows which bytes other builds change\n"},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

TEST(SigmakeEndToEndTest, AgainstListsTheFilesTheLinesWouldClaim) {
    TempDir dir;
    dir.Write("a.exe", SampleImage(0x14C, kSampleBuild1));
    dir.Write("b.exe", SampleImage(0x14C, kSampleBuild2));
    std::filesystem::create_directory(dir.At("others"));
    dir.Write("others/c.exe", SampleImage(0x14C, kSampleOther));
    dir.Write("others/newer.exe",
              SampleImage(0x14C,
                          "55 8B EC 6A FF 68 00 20 40 00 E8 00 00 00 00 64 A1 00 00 00 00 50 "
                          "64 89 25 00 00 00 00 83 EC 20"));
    dir.Write("others/notes.txt", "not an image");
    const vexa_test::ToolRun run = RunTool({"X", "a.exe", "b.exe", "--against", "others"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              "vexa-sigmake: 2 samples (x86), 1 cluster\n"
              "vexa-sigmake: X: 2 samples, 31 tokens, 23 fixed, 8 wildcarded as operands, 0 by disagreement\n"
              "vexa-sigmake: against 3 files (1 not read as a PE image): 1 claimed\n"
              "vexa-sigmake: X: claims 1 file\n"
              "vexa-sigmake:   others/newer.exe\n");
}

std::string WholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sample that Wine's mark after its DOS header names, and one that the
// name of UPX's section does.
std::string WineSample(const std::string& code) {
    std::string image = SampleImage(0x14C, code);
    image.replace(0x40, 16, "Wine builtin DLL");
    return image;
}
std::string UpxSample(const std::string& code) {
    std::string image = SampleImage(0x14C, code);
    image.replace(0x80 + 24 + 224, 5, std::string("UPX1\0", 5));
    return image;
}

TEST(SigmakeEndToEndTest, ByToolchainGroupsTheSamplesByWhatBuiltThem) {
    TempDir dir;
    std::filesystem::create_directory(dir.At("mixed"));
    dir.Write("mixed/a.exe", WineSample(kSampleBuild1));
    dir.Write("mixed/b.exe", WineSample(kSampleBuild2));
    dir.Write("mixed/p.exe", UpxSample(kSampleOther));
    dir.Write("mixed/q.exe", SampleImage(0x14C, kSampleBuild1));
    dir.Write("mixed/notes.txt", "not a PE image");
    const vexa_test::ToolRun run = RunTool({"--by-toolchain", "--members", "members.txt", "mixed"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        run.out,
        "UPX, 60 BE ?? ?? ?? ?? 8D BE 00 F0 FF FF 57 83 CD FF EB ?? 90 90 90 90 90 90 8A 06 46 88 07 47 01 "
        "DB\r\n"
        "Wine built-in, 55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 00 "
        "00 83 EC\r\n");
    EXPECT_EQ(
        run.err,
        "vexa-sigmake: folders: skipped 1 file that is not a PE image\n"
        "vexa-sigmake: --by-toolchain: left out 1 sample whose toolchain is not known\n"
        "vexa-sigmake: UPX: 1 sample of this toolchain\n"
        "vexa-sigmake: 1 sample (x86), 1 cluster\n"
        "vexa-sigmake: UPX: 1 sample, 32 tokens, 27 fixed, 5 wildcarded as operands, 0 by disagreement; from "
        "a single sample: nothing shows which bytes other builds change\n"
        "vexa-sigmake: Wine built-in: 2 samples of this toolchain\n"
        "vexa-sigmake: 2 samples (x86), 1 cluster\n"
        "vexa-sigmake: Wine built-in: 2 samples, 31 tokens, 23 fixed, 8 wildcarded as operands, 0 by "
        "disagreement\n");
    EXPECT_EQ(WholeFile(dir.At("members.txt")),
              "UPX\tmixed/p.exe\nWine built-in\tmixed/a.exe\nWine built-in\tmixed/b.exe\n");
    const vexa_test::ToolRun against = RunTool({"--by-toolchain", "mixed", "--against", "mixed"}, dir.path);
    EXPECT_EQ(against.status, 2);
    EXPECT_EQ(
        against.err,
        "vexa-sigmake: --by-toolchain takes neither --against nor --signatures; see vexa-sigmake --help\n");
    const vexa_test::ToolRun none = RunTool({"--by-toolchain", "mixed/q.exe"}, dir.path);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err,
              "vexa-sigmake: --by-toolchain: left out 1 sample whose toolchain is not known\n"
              "vexa-sigmake: no line is left\n");
}

TEST(SigmakeEndToEndTest, RefusalsAndBadUsage) {
    TempDir dir;
    dir.Write("a.exe", SampleImage(0x14C, kSampleBuild1));
    dir.Write("stub.exe", SampleImage(0x14C, "C3"));
    dir.Write("text.exe", "plain text, long enough to be more than sixty-four bytes of anything at all here");
    dir.Write("empty.exe", "");
    std::filesystem::create_directory(dir.At("folder"));
    // Each case's whole standard error up to the usage text, which bad
    // usage adds.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err;
    } cases[] = {
        {{}, 2, "vexa-sigmake: no NAME for the lines; see vexa-sigmake --help\n"},
        {{"Name"}, 2, "vexa-sigmake: no sample FILE or DIR; see vexa-sigmake --help\n"},
        {{"--bogus", "N", "a.exe"}, 2, "vexa-sigmake: unknown option \"--bogus\"; see vexa-sigmake --help\n"},
        {{"--min-fixed", "x", "N", "a.exe"},
         2,
         "vexa-sigmake: --min-fixed takes a whole number from 0 to 32, not \"x\"; see vexa-sigmake --help\n"},
        {{"--min-fixed", "33", "N", "a.exe"},
         2,
         "vexa-sigmake: --min-fixed takes a whole number from 0 to 32, not \"33\"; see vexa-sigmake "
         "--help\n"},
        {{"N", "a.exe", "--min-fixed"}, 2, "vexa-sigmake: --min-fixed needs N; see vexa-sigmake --help\n"},
        {{"--machine", "z80", "N", "a.exe"},
         2,
         "vexa-sigmake: --machine takes one of x86, x64, arm64, arm, thumb, armnt, ia64, ebc, riscv32, "
         "riscv64, riscv128, loongarch32, loongarch64 or a machine number such as 1C4h, not \"z80\"; see "
         "vexa-sigmake --help\n"},
        {{"--machine", "x86", "--machine", "x64", "N", "a.exe"},
         2,
         "vexa-sigmake: --machine is given twice; see vexa-sigmake --help\n"},
        {{"N", "a.exe", "--members"}, 2, "vexa-sigmake: --members needs FILE; see vexa-sigmake --help\n"},
        {{"N", "a.exe", "--machine"}, 2, "vexa-sigmake: --machine needs M; see vexa-sigmake --help\n"},
        {{"--members", "", "N", "a.exe"},
         2,
         "vexa-sigmake: --members needs a file name; see vexa-sigmake --help\n"},
        {{"N", "a.exe", "--against"},
         2,
         "vexa-sigmake: --against needs at least one FILE or DIR; see vexa-sigmake --help\n"},
        {{"A, B", "a.exe"}, 2, "vexa-sigmake: cannot use the name \"A, B\": a comma would end the name\n"},
        {{"A\rB", "a.exe"},
         2,
         "vexa-sigmake: cannot use the name \"A\\x0DB\": a line end would end the line\n"},
        {{"A\x1A", "a.exe"},
         2,
         "vexa-sigmake: cannot use the name \"A\\x1A\": a 1Ah byte would end the file\n"},
        {{"N", "missing.exe"},
         1,
         "vexa-sigmake: missing.exe: * Error: File not found!\n"
         "vexa-sigmake: left out 1 sample that could not be read\n"
         "vexa-sigmake: no samples: no PE image among the files given\n"},
        {{"N", "text.exe", "empty.exe"},
         1,
         "vexa-sigmake: empty.exe: * Error: file too short to be a valid PE!\n"
         "vexa-sigmake: text.exe: * Error: file is not an EXE!\n"
         "vexa-sigmake: left out 2 samples that could not be read\n"
         "vexa-sigmake: no samples: no PE image among the files given\n"},
        {{"N", "stub.exe"},
         1,
         "vexa-sigmake: 1 sample (x86), 1 cluster\n"
         "vexa-sigmake: left out a line of 1 sample, 1 token, 1 fixed, 0 wildcarded as operands, 0 by "
         "disagreement: fewer than 8 fixed bytes would claim unrelated files\n"
         "vexa-sigmake: no line is left\n"},
        {{"N", "a.exe", "--against", "nowhere"},
         2,
         "vexa-sigmake: --against nowhere: no such file or folder\n"},
        // A file the run needs that cannot be read: the system's reason.
        {{"--signatures", "none.sig", "N", "a.exe"},
         2,
         "vexa-sigmake: --signatures none.sig: No such file or directory\n"},
        {{"--signatures", "folder", "N", "a.exe"}, 2, "vexa-sigmake: --signatures folder: Is a directory\n"},
        {{"--members", "folder", "N", "a.exe"}, 2, "vexa-sigmake: --members folder: Is a directory\n"},
        {{"--from-list", "none.txt", "N"},
         2,
         "vexa-sigmake: --from-list none.txt: No such file or directory\n"},
        {{"--from-list", "folder", "N"}, 2, "vexa-sigmake: --from-list folder: Is a directory\n"},
    };
    for (const auto& c : cases) {
        const vexa_test::ToolRun run = RunTool(c.args, dir.path);
        const std::string shown = vexa_test::ShownArgs(c.args);
        EXPECT_EQ(run.status, c.status) << shown;
        EXPECT_EQ(run.err, vexa_test::SystemText(c.err)) << shown;
        EXPECT_EQ(run.out, "") << shown;
    }
}

TEST(SigmakeEndToEndTest, OtherMachinesByByteAgreement) {
    TempDir dir;
    dir.Write("a.efi", SampleImage(0x5064, "13 01 01 FF 23 34 11 00 23 30 81 00 97 00 00 00"));
    dir.Write("b.efi", SampleImage(0x5064, "13 01 01 FF 23 34 11 00 23 30 81 00 97 10 00 00"));
    const vexa_test::ToolRun run = RunTool({"RISC-V thing", "a.efi", "b.efi"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "RISC-V thing, 13 01 01 FF 23 34 11 00 23 30 81 00 97 ?? 00 00\r\n");
    EXPECT_NE(
        run.err.find("vexa-sigmake: machine 5064h is not decoded: lines keep the bytes on which the samples "
                     "agree\n"),
        std::string::npos)
        << run.err;
}

}  // namespace

namespace {

// --help and --version from the front end, whatever else the command line
// holds; every option declared in --help, the man page and the completions.
TEST(SigmakeEndToEndTest, AHelpThatNamesEveryOption) {
    TempDir dir;
    const vexa_test::ToolRun help = RunTool({"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out, vexa::ToolHelpText(vexa::MakerProgram()));
    EXPECT_EQ(
        help.out.rfind("usage: vexa-sigmake [OPTION...] NAME [FILE|DIR...] [--against FILE|DIR...]\n", 0),
        0u);
    EXPECT_NE(
        help.out.find("\n  --min-fixed N      leave out lines with fewer than N fixed bytes (default 8); "
                      "a line that\n                     holds its routine whole"),
        std::string::npos)
        << help.out;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-h"}, {"N", "--strict", "--help"}, {"--min-fixed", "x", "--help"}}) {
        const vexa_test::ToolRun run = RunTool(args, dir.path);
        EXPECT_EQ(run.out, help.out) << args[0];
        EXPECT_EQ(run.status, 0) << args[0];
    }
    const vexa_test::ToolRun version = RunTool({"N", "--version"}, dir.path);
    EXPECT_EQ(version.out, std::string("vexa-sigmake ") + VEXA_RELEASE + "\n");
    EXPECT_EQ(version.status, 0);
    vexa_test::ExpectEveryOptionDocumented(vexa::MakerProgram(), help.out,
                                           vexa_test::ManPageSource("vexa-sigmake"));
    for (const char* shell : vexa::kCompletionShells) {
        const vexa_test::ToolRun completions = RunTool({"--completions", shell}, dir.path);
        EXPECT_EQ(completions.status, 0) << shell;
        vexa_test::ExpectEveryOptionCompleted(vexa::MakerProgram(), shell, completions.out);
    }
    const vexa_test::ToolRun unknown = RunTool({"--completions", "csh"}, dir.path);
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "vexa-sigmake: --completions takes bash, zsh or fish; see vexa-sigmake --help\n");
}

}  // namespace
