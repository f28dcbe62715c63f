// vexa-sigmake on many samples: folders and lists, samples that cannot be
// read, several machines, the members file, --against with an existing
// signature file, and the lines left out because another line beats them.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tool_cases.h"

namespace {

using vexa_test::kSampleBuild1;
using vexa_test::kSampleBuild2;
using vexa_test::kSampleOther;
using vexa_test::RunTool;
using vexa_test::ShownArgs;
using vexa_test::TempDir;
using vexa_test::X86Sample;

// Wraps code as the entry code of an image for machine 0x8664, the counterpart of X86Sample for
// the tests that mix machines.
std::string X64(const std::string& code) { return vexa_test::EntryCodeImage(0x8664, code, true); }

// Binary mode keeps line ends as the tool wrote them, so the expected text holds on Windows too. A
// file that cannot be opened gives an empty string rather than an error, so a comparison with
// known text is what shows that the file was made.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The two builds and the other routine as x86 samples at the three paths
// given, inside the directory; their folders are made first.
void WriteSamples(const TempDir& dir, const std::string& build1, const std::string& build2,
                  const std::string& other) {
    // The loop goes over pointers to the three parameters, so no path is copied. Two paths may
    // share a folder: create_directories accepts one that is already there.
    for (const std::string* path : {&build1, &build2, &other})
        std::filesystem::create_directories(std::filesystem::path(dir.At(*path)).parent_path());
    // The first two samples form one cluster and yield kLine; the third shares no line with them
    // and becomes a cluster of its own. The tests rely on this split whatever the paths are.
    dir.Write(build1, X86Sample(kSampleBuild1));
    dir.Write(build2, X86Sample(kSampleBuild2));
    dir.Write(other, X86Sample(kSampleOther));
}

// The line expected for the two builds: 31 tokens, of which the four after 68 and the four after
// E8 are wildcards, which leaves the 23 fixed ones that kCounts states. A change to either sample
// must be carried into both constants.
const char* const kLine =
    "55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC";
const char* const kCounts = "2 samples, 31 tokens, 23 fixed, 8 wildcarded as operands, 0 by disagreement";

const char* const k64a =
    "48 83 EC 28 E8 10 02 00 00 48 83 C4 28 E9 7A FE FF FF CC CC CC CC CC CC 48 89 5C 24 08 57 48 83";
const char* const k64b =
    "48 83 EC 28 E8 44 03 00 00 48 83 C4 28 E9 0B FD FF FF CC CC CC CC CC CC 48 89 5C 24 08 57 48 83";
// The line ends with the fill after the jump: the next function lies
// wherever the linker's alignment puts it.
const char* const k64Line = "48 83 EC 28 E8 ?? ?? ?? ?? 48 83 C4 28 E9";

// Takes the run on a folder as the reference and holds the other ways of naming the same samples
// to its output. The pair keeps the plain name and the single sample becomes variant 2 whichever
// is named first.
TEST(SigmakeBulkTest, FoldersListsAndAnyOrderGiveTheSameLines) {
    TempDir dir;
    WriteSamples(dir, "set/old/deeper/a.exe", "set/b.exe", "set/old/c.exe");
    // These two files give the "skipped 2 files" message: one is long enough for a header but is
    // text, the other has no bytes at all.
    dir.Write("set/notes.txt",
              "a note on the samples, not an image, but long enough to be more than 64 bytes");
    dir.Write("set/old/empty", "");
    // The list mixes CRLF and LF, has an empty line and ends without a line break, so it covers
    // the ways an entry can end. Its order, c, b, a, is also not the order of the expected members
    // file.
    dir.Write("list.txt", "set/old/c.exe\r\n\r\nset/b.exe\nset/old/deeper/a.exe");
    dir.Write("first.txt", "set/old/deeper/a.exe\n");
    const std::string lines =
        std::string("N, ") + kLine + "\r\nN (variant 2), " +
        "60 BE ?? ?? ?? ?? 8D BE 00 F0 FF FF 57 83 CD FF EB ?? 90 90 90 90 90 90 8A 06 46 "
        "88 07 47 01 DB\r\n";
    const vexa_test::ToolRun folder = RunTool({"N", "set"}, dir.path);
    EXPECT_EQ(folder.status, 0);
    EXPECT_EQ(folder.out, lines);
    EXPECT_EQ(
        folder.err,
        std::string("vexa-sigmake: folders: skipped 2 files that are not PE images\n"
                    "vexa-sigmake: 3 samples (x86), 2 clusters\n"
                    "vexa-sigmake: N: ") +
            kCounts +
            "\n"
            "vexa-sigmake: N (variant 2): 1 sample, 32 tokens, 27 fixed, 5 wildcarded as operands, 0 by "
            "disagreement; from a single sample: nothing shows which bytes other builds change\n");
    // The same samples as files in any order, as a list, as a list and a
    // file, named twice, or a folder and a file in it: the same bytes.
    const std::vector<std::vector<std::string>> same = {
        {"N", "set/old/c.exe", "set/b.exe", "set/old/deeper/a.exe"},
        {"N", "set/old/deeper/a.exe", "set/b.exe", "set/old/c.exe"},
        {"N", "--from-list", "list.txt"},
        {"N", "set/old/c.exe", "set/b.exe", "--from-list", "first.txt"},
        {"N", "set/b.exe", "set/b.exe", "set/old/c.exe", "set/old/deeper/a.exe"},
        {"N", "--from-list", "-", "set/b.exe", "set/old/c.exe", "set/old/deeper/a.exe"},
    };
    // The fifth entry names set/b.exe twice and must still report 3 samples and a pair in the
    // first cluster, so a repeated path counts once. In the last entry the list "-" adds no
    // sample: the three named files already account for the result.
    for (const std::vector<std::string>& args : same) {
        const vexa_test::ToolRun run = RunTool(args, dir.path);
        EXPECT_EQ(run.status, 0) << ShownArgs(args);
        EXPECT_EQ(run.out, lines) << ShownArgs(args);
        // Only the folder skips files.
        EXPECT_EQ(run.err, folder.err.substr(folder.err.find('\n') + 1)) << ShownArgs(args);
    }
    // The members file too, whether from a folder or from a list.
    EXPECT_EQ(RunTool({"--members", "from-folder.txt", "N", "set"}, dir.path).status, 0);
    EXPECT_EQ(RunTool({"--members", "from-list.txt", "N", "--from-list", "list.txt"}, dir.path).status, 0);
    // Each row is the line's name, a tab and the sample's path as reached from the working
    // directory. Rows follow the order of the printed lines, then that of the paths: "set/b.exe"
    // comes before "set/old/deeper/a.exe".
    EXPECT_EQ(ReadAll(dir.At("from-folder.txt")),
              "N\tset/b.exe\nN\tset/old/deeper/a.exe\nN (variant 2)\tset/old/c.exe\n");
    EXPECT_EQ(ReadAll(dir.At("from-list.txt")), ReadAll(dir.At("from-folder.txt")));
    // The folders overlap and the file lies in both. The messages must equal those of the plain
    // folder run, so set/old/empty, reached through both folders, is counted once among the 2
    // skipped files.
    const vexa_test::ToolRun both = RunTool({"N", "set/old", "set", "set/old/c.exe"}, dir.path);
    EXPECT_EQ(both.out, lines);
    EXPECT_EQ(both.err, folder.err);
}

TEST(SigmakeBulkTest, CopiesOfOneBuildAreSaidToShowNothingOfOtherBuilds) {
    TempDir dir;
    std::filesystem::create_directories(dir.At("copy"));
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("copy/a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    const vexa_test::ToolRun one = RunTool({"N", "a.exe"}, dir.path);
    const vexa_test::ToolRun copies = RunTool({"N", "a.exe", "copy/a.exe"}, dir.path);
    const vexa_test::ToolRun builds = RunTool({"N", "a.exe", "b.exe"}, dir.path);
    for (const vexa_test::ToolRun* run : {&one, &copies, &builds}) EXPECT_EQ(run->status, 0);
    // Copies make the line that one of them makes, and say why it holds
    // every byte that one build shows.
    EXPECT_EQ(copies.out, one.out);
    const std::string nothing = ": nothing shows which bytes other builds change\n";
    EXPECT_NE(one.err.find("; from a single sample" + nothing), std::string::npos) << one.err;
    EXPECT_NE(copies.err.find("vexa-sigmake: N: 2 samples, "), std::string::npos) << copies.err;
    EXPECT_NE(copies.err.find("; its samples are alike at the entry (copies of one build?)" + nothing),
              std::string::npos)
        << copies.err;
    EXPECT_EQ(builds.err,
              std::string("vexa-sigmake: 2 samples (x86), 1 cluster\nvexa-sigmake: N: ") + kCounts + "\n");
}

TEST(SigmakeBulkTest, ANameThatIsAPathHereIsWarnedOf) {
    TempDir dir;
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    std::filesystem::create_directories(dir.At("set"));
    const std::string made = std::string("vexa-sigmake: 2 samples (x86), 1 cluster\nvexa-sigmake: ");
    const std::vector<vexa_test::ToolCase> cases = {
        // A sample given in the name's place: still the name, with a word.
        {{"a.exe", "a.exe", "b.exe"},
         0,
         std::string("a.exe, ") + kLine + "\r\n",
         "vexa-sigmake: warning: the name \"a.exe\" is also a file here, taken as the lines' name, not as "
         "samples (vexa-sigmake NAME [FILE|DIR...])\n" +
             made + "a.exe: " + kCounts + "\n"},
        {{"set", "a.exe", "b.exe"},
         0,
         std::string("set, ") + kLine + "\r\n",
         "vexa-sigmake: warning: the name \"set\" is also a folder here, taken as the lines' name, not as "
         "samples (vexa-sigmake NAME [FILE|DIR...])\n" +
             made + "set: " + kCounts + "\n"},
        // A name that is no path here gets no word.
        {{"N", "a.exe", "b.exe"}, 0, std::string("N, ") + kLine + "\r\n", made + "N: " + kCounts + "\n"},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

TEST(SigmakeBulkTest, SamplesThatCannotBeReadAreLeftOutUnlessStrict) {
    TempDir dir;
    std::filesystem::create_directories(dir.At("set/sub"));
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    dir.Write("text.exe", "plain text, long enough to be more than sixty-four bytes of anything at all here");
    dir.Write("bad\x01name.exe", "MZ");
    dir.Write("set/text.exe",
              "plain text, long enough to be more than sixty-four bytes of anything at all here");
    dir.Write("list.txt", "a.exe\nset/sub\nmissing.exe\n");
    dir.Write("zero-byte.txt", std::string("a.exe\0b.exe\n", 12));
    const std::string line = std::string("N, ") + kLine + "\r\n";
    const std::string made =
        std::string("vexa-sigmake: 2 samples (x86), 1 cluster\nvexa-sigmake: N: ") + kCounts + "\n";
#ifdef _WIN32
    // Windows allows no control byte in a file name, so there is no such file.
    const std::string bad_name = "vexa-sigmake: bad\\x01name.exe: * Error: File not found!\n";
#else
    const std::string bad_name =
        "vexa-sigmake: bad\\x01name.exe: * Error: file too short to be a valid PE!\n";
#endif
    // Lines made without the samples that could not be read: done, with
    // status 1, since what was given has a fault.
    const std::vector<vexa_test::ToolCase> cases = {
        {{"N", "a.exe", "b.exe", "text.exe", "missing.exe"},
         1,
         line,
         "vexa-sigmake: missing.exe: * Error: File not found!\n"
         "vexa-sigmake: text.exe: * Error: file is not an EXE!\n"
         "vexa-sigmake: left out 2 samples that could not be read\n" +
             made},
        {{"--strict", "N", "a.exe", "b.exe", "text.exe"},
         1,
         "",
         "vexa-sigmake: text.exe: * Error: file is not an EXE!\n"
         "vexa-sigmake: --strict: 1 sample could not be read, no line is made\n"},
        // A file that is no PE image in a folder is skipped, not refused,
        // also with --strict.
        {{"--strict", "N", "a.exe", "b.exe", "set"},
         0,
         line,
         "vexa-sigmake: folders: skipped 1 file that is not a PE image\n" + made},
        // A listed folder is not read; a control byte in a name is shown
        // escaped.
        {{"N", "b.exe", "bad\x01name.exe", "--from-list", "list.txt"},
         1,
         line,
         bad_name +
             "vexa-sigmake: missing.exe: * Error: File not found!\n"
             "vexa-sigmake: set/sub: is a directory\n"
             "vexa-sigmake: left out 3 samples that could not be read\n" +
             made},
        // A listed path with a NUL byte names no file, not the one before it.
        {{"N", "a.exe", "b.exe", "--from-list", "zero-byte.txt"},
         1,
         line,
         "vexa-sigmake: a.exe\\x00b.exe: * Error: File not found!\n"
         "vexa-sigmake: left out 1 sample that could not be read\n" +
             made},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

TEST(SigmakeBulkTest, SeveralMachinesGetLinesOfTheirOwn) {
    TempDir dir;
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    dir.Write("a64.exe", X64(k64a));
    dir.Write("b64.exe", X64(k64b));
    const std::string counts64 =
        "2 samples, 14 tokens, 10 fixed, 4 wildcarded as operands, 0 by disagreement";
    const std::vector<vexa_test::ToolCase> cases = {
        {{"N", "b64.exe", "a.exe", "b.exe", "a64.exe"},
         0,
         std::string("N - x86, ") + kLine + "\r\nN - x86-64, " + k64Line + "\r\n",
         std::string("vexa-sigmake: x86: 2 samples (x86), 1 cluster\n"
                     "vexa-sigmake: N - x86: ") +
             kCounts +
             "\n"
             "vexa-sigmake: x86-64: 2 samples (x86-64), 1 cluster\n"
             "vexa-sigmake: N - x86-64: " +
             counts64 + "\n"},
        {{"--machine", "x64", "N", "b64.exe", "a.exe", "b.exe", "a64.exe"},
         0,
         std::string("N, ") + k64Line + "\r\n",
         "vexa-sigmake: --machine x64: left out 2 samples of other machines\n"
         "vexa-sigmake: 2 samples (x86-64), 1 cluster\n"
         "vexa-sigmake: N: " +
             counts64 + "\n"},
        {{"--machine", "14Ch", "N", "b64.exe", "a.exe", "b.exe", "a64.exe"},
         0,
         std::string("N, ") + kLine + "\r\n",
         std::string("vexa-sigmake: --machine 14Ch: left out 2 samples of other machines\n"
                     "vexa-sigmake: 2 samples (x86), 1 cluster\n"
                     "vexa-sigmake: N: ") +
             kCounts + "\n"},
        {{"--machine", "ARM64", "N", "a.exe", "a64.exe"},
         1,
         "",
         "vexa-sigmake: --machine ARM64: left out 2 samples of other machines\n"
         "vexa-sigmake: no samples: no PE image of machine ARM64 among the files given\n"},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

// Uses a name with a tab in it and samples of two machines, so that the members file has to keep
// names, variants and machines apart.
TEST(SigmakeBulkTest, MembersFileNamesTheSamplesOfEachPrintedLine) {
    TempDir dir;
    WriteSamples(dir, "set/a.exe", "set/b.exe", "set/c.exe");
    std::filesystem::create_directories(dir.At("set/x64"));
    // A single byte of code makes a cluster whose line has 1 token. That line is left out, so
    // stub.exe must be missing from the members file, which lists samples of printed lines.
    dir.Write("set/stub.exe", X86Sample("C3"));
    dir.Write("set/x64/a.exe", X64(k64a));
    dir.Write("set/x64/b.exe", X64(k64b));
    const vexa_test::ToolRun run = RunTool({"--members", "members.txt", "Tab\there", "set"}, dir.path);
    // The 14 characters are the 8 of the name, its tab counted as one, and the 6 of " - x86".
    EXPECT_EQ(run.status, 0);
    // The names as written in the lines, and escaped only in messages.
    EXPECT_EQ(run.out.substr(0, 14), "Tab\there - x86");
    // A tab separates name and path in this file, so the one inside the name is written as \x09; a
    // raw tab would split a row into three fields.
    EXPECT_EQ(ReadAll(dir.At("members.txt")),
              "Tab\\x09here - x86\tset/a.exe\n"
              "Tab\\x09here - x86\tset/b.exe\n"
              "Tab\\x09here - x86 (variant 2)\tset/c.exe\n"
              "Tab\\x09here - x86-64\tset/x64/a.exe\n"
              "Tab\\x09here - x86-64\tset/x64/b.exe\n");
    EXPECT_NE(
        run.err.find("vexa-sigmake: Tab\\x09here - x86 (variant 2): 1 sample, 32 tokens, 27 fixed, 5 "
                     "wildcarded as operands, 0 by disagreement; from a single sample: nothing shows which "
                     "bytes other builds change\n"),
        std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("vexa-sigmake: left out a line of 1 sample, 1 token,"), std::string::npos)
        << run.err;
}

// Each file under --against goes to the line that scores highest on it, from the signature file or
// newly made. The report covers the files that the new line wins and says whether an existing line
// had matched them before.
TEST(SigmakeBulkTest, AgainstWithSignaturesTellsWhichLineEachFileIsTakenFrom) {
    TempDir dir;
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    dir.Write(
        "own.sig",
        "#own lines\r\n"
        "\r\n"
        "Old runtime, 55 8B EC 6A FF 68 00 20 40 00 E8\r\n"
        "Packer, 60 BE\r\n"
        "Beyond, 55 8B EC 6A FF 68 00 20 40 00 E8 00 00 00 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 "
        "EC 20\x1A"
        "After the end, 55 8B EC\r\n");
    std::filesystem::create_directories(dir.At("others"));
    // Matches "Old runtime" with its 11 tokens and the new line with 31, so the new line takes it.
    // "Beyond" fails on the last byte, 30 instead of 20.
    dir.Write("others/newer.exe",
              X86Sample("55 8B EC 6A FF 68 00 20 40 00 E8 00 00 00 00 64 A1 00 00 00 00 50 64 89 "
                        "25 00 00 00 00 83 EC 30"));
    // The operand 00 30 40 00 differs from the 00 20 40 00 that "Old runtime" and "Beyond" spell
    // out, so no existing line matches and the new line names the file for the first time.
    dir.Write("others/fresh.exe",
              X86Sample("55 8B EC 6A FF 68 00 30 40 00 E8 00 00 00 00 64 A1 00 00 00 00 50 64 89 "
                        "25 00 00 00 00 83 EC 30"));
    dir.Write("others/beyond.exe",
              X86Sample("55 8B EC 6A FF 68 00 20 40 00 E8 00 00 00 00 64 A1 00 00 00 00 50 64 89 "
                        "25 00 00 00 00 83 EC 20"));
    // Starts as "Old runtime" does, but has 90 where the new line wants 64 A1, so it stays with
    // the old line and does not appear in the report. packed.exe likewise stays with "Packer".
    dir.Write("others/plain.exe",
              X86Sample("55 8B EC 6A FF 68 00 20 40 00 E8 00 00 00 00 90 90 90 90 90 90 90 90 90"));
    dir.Write("others/packed.exe", X86Sample(kSampleOther));
    dir.Write("others/readme", "about the others, which is text and no image, longer than sixty-four bytes.");
    const std::vector<std::string> args = {"--signatures", "own.sig",   "X",     "a.exe",
                                           "b.exe",        "--against", "others"};
    const vexa_test::ToolRun run = RunTool(args, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("X, ") + kLine + "\r\n");
    // "Beyond" scores 32 for its own file, more than the new line: it keeps
    // it; "After the end" lies past the 1Ah and is no line.
    EXPECT_EQ(run.err, std::string("vexa-sigmake: 2 samples (x86), 1 cluster\n"
                                   "vexa-sigmake: X: ") +
                           kCounts +
                           "\n"
                           "vexa-sigmake: against 6 files (1 not read as a PE image): 2 claimed\n"
                           "vexa-sigmake: X: claims 2 files: 1 taken from existing lines, 1 newly named\n"
                           "vexa-sigmake:   1 file taken from line 3 (\"Old runtime\"):\n"
                           "vexa-sigmake:     others/newer.exe\n"
                           "vexa-sigmake:   1 file newly named:\n"
                           "vexa-sigmake:     others/fresh.exe\n");
}

TEST(SigmakeBulkTest, LinesThatAnotherLineBeatsAreLeftOut) {
    TempDir dir;
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    // The same code for ARM, compared byte by byte: more fixed bytes and
    // as many tokens, so the x86 line wins wherever it matches.
    dir.Write("a.arm", vexa_test::EntryCodeImage(0x1C0, kSampleBuild1, false));
    dir.Write("b.arm", vexa_test::EntryCodeImage(0x1C0, kSampleBuild2, false));
    // For RISC-V, differing exactly where the x86 line has wildcards: its
    // line is byte for byte the x86 one.
    dir.Write("a.rv", vexa_test::EntryCodeImage(0x5064, kSampleBuild1, false));
    dir.Write("b.rv",
              vexa_test::EntryCodeImage(
                  0x5064,
                  "55 8B EC 6A FF 68 FF FF FF FF E8 FF FF FF FF 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 "
                  "83 EC 99",
                  false));
    dir.Write("c.exe", X86Sample(kSampleOther));
    dir.Write("wider.sig", std::string("Wider, ") + kLine + " ?? ??\r\n");
    // A name of 300 bytes is shown by its first 256.
    dir.Write("long.sig", "#\r\n" + std::string(300, 'L') + ", " + kLine + " ??\r\n");
    dir.Write("same.sig", std::string("Same, ") + kLine + "\r\n");
    const std::vector<vexa_test::ToolCase> cases = {
        // Where the x86 line names the ARM and RISC-V samples too, their
        // lines join it, and its name says all three machines: no name
        // states a machine that its own samples contradict.
        {{"N", "a.exe", "b.exe", "a.arm", "b.arm", "a.rv", "b.rv"},
         0,
         std::string("N - x86 or ARM or RISC-V 64-bit, ") + kLine + "\r\n",
         std::string("vexa-sigmake: x86: 2 samples (x86), 1 cluster\n"
                     "vexa-sigmake: N - x86 or ARM or RISC-V 64-bit: ") +
             kCounts +
             "\n"
             "vexa-sigmake: machine 1C0h is not decoded: lines keep the bytes on which the samples agree\n"
             "vexa-sigmake: ARM: 2 samples (bytes only), 1 cluster\n"
             "vexa-sigmake: the line \"N - ARM\" of 2 samples, 31 tokens, 27 fixed, 0 wildcarded as "
             "operands, "
             "4 by disagreement joins \"N - x86 or ARM or RISC-V 64-bit\", which matches wherever it does "
             "and "
             "scores at least as much\n"
             "vexa-sigmake: machine 5064h is not decoded: lines keep the bytes on which the samples agree\n"
             "vexa-sigmake: RISC-V 64-bit: 2 samples (bytes only), 1 cluster\n"
             "vexa-sigmake: the line \"N - RISC-V 64-bit\" of 2 samples, 31 tokens, 23 fixed, 0 wildcarded "
             "as "
             "operands, 8 by disagreement joins \"N - x86 or ARM or RISC-V 64-bit\", which matches wherever "
             "it "
             "does and scores at least as much\n"},
        // A line of the signature file that scores more wherever the new
        // one matches leaves it out; one that scores the same does not,
        // since the new lines go before the file's.
        {{"--signatures", "wider.sig", "N", "a.exe", "b.exe"},
         1,
         "",
         "vexa-sigmake: 2 samples (x86), 1 cluster\n"
         "vexa-sigmake: left out the line \"N\" of " +
             std::string(kCounts) +
             ": line 1 of wider.sig (\"Wider\") matches wherever it does and scores more\n"
             "vexa-sigmake: no line is left\n"},
        {{"--signatures", "long.sig", "N", "a.exe", "b.exe"},
         1,
         "",
         "vexa-sigmake: 2 samples (x86), 1 cluster\n"
         "vexa-sigmake: left out the line \"N\" of " +
             std::string(kCounts) + ": line 2 of long.sig (\"" + std::string(256, 'L') +
             "\"...) matches wherever it does and scores more\n"
             "vexa-sigmake: no line is left\n"},
        // A variant keeps its name when a line before it is left out.
        {{"--signatures", "wider.sig", "N", "a.exe", "b.exe", "c.exe"},
         0,
         "N (variant 2), 60 BE ?? ?? ?? ?? 8D BE 00 F0 FF FF 57 83 CD FF EB ?? 90 90 90 90 90 90 8A 06 46 88 "
         "07 47 "
         "01 DB\r\n",
         "vexa-sigmake: 3 samples (x86), 2 clusters\n"
         "vexa-sigmake: left out the line \"N\" of " +
             std::string(kCounts) +
             ": line 1 of wider.sig (\"Wider\") matches wherever it does and scores more\n"
             "vexa-sigmake: N (variant 2): 1 sample, 32 tokens, 27 fixed, 5 wildcarded as operands, 0 by "
             "disagreement; from a single sample: nothing shows which bytes other builds change\n"},
        {{"--signatures", "same.sig", "N", "a.exe", "b.exe"},
         0,
         std::string("N, ") + kLine + "\r\n",
         std::string("vexa-sigmake: 2 samples (x86), 1 cluster\nvexa-sigmake: N: ") + kCounts + "\n"},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

// The signature file read from standard input is read as the same file
// named: the lines it beats are left out, its shape is warned of, and it
// is the one reader of standard input.
TEST(SigmakeBulkTest, ASignatureFileOnStandardInput) {
    TempDir dir;
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    dir.Write("wider.sig", std::string("Wider, ") + kLine + " ?? ??\r\n");
    dir.Write("lf.sig", "Old, 33 C0\nOlder, 31 C0\n");
    dir.Write("list.txt", "a.exe\nb.exe\n");
    const vexa_test::ToolRun beaten =
        vexa_test::RunToolWithInput({"--signatures", "-", "N", "a.exe", "b.exe"}, dir.path, "wider.sig");
    EXPECT_EQ(beaten.status, 1);
    EXPECT_EQ(beaten.out, "");
    EXPECT_EQ(beaten.err,
              "vexa-sigmake: 2 samples (x86), 1 cluster\n"
              "vexa-sigmake: left out the line \"N\" of " +
                  std::string(kCounts) +
                  ": line 1 of - (\"Wider\") matches wherever it does and scores more\n"
                  "vexa-sigmake: no line is left\n");
    const vexa_test::ToolRun warned =
        vexa_test::RunToolWithInput({"--signatures", "-", "N", "a.exe", "b.exe"}, dir.path, "lf.sig");
    EXPECT_EQ(warned.status, 0);
    EXPECT_EQ(warned.out, std::string("N, ") + kLine + "\r\n");
    EXPECT_EQ(warned.err.rfind("vexa-sigmake: warning: the signature file -: its lines end in LF only", 0),
              0u)
        << warned.err;
    const vexa_test::ToolRun twice =
        vexa_test::RunToolWithInput({"--signatures", "-", "--from-list", "-", "N"}, dir.path, "list.txt");
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.out, "");
    EXPECT_EQ(
        twice.err,
        "vexa-sigmake: --signatures - and --from-list - would both read standard input; see vexa-sigmake "
        "--help\n");
}

#ifndef _WIN32
// Run as an ordinary user by the suite (tools/run-unprivileged): root reads
// every file.
TEST(SigmakeBulkTest, UnreadableSamplesAndFoldersAreNamed) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    WriteSamples(dir, "set/a.exe", "set/open/b.exe", "set/locked/c.exe");
    chmod(dir.Write("set/shut.exe", X86Sample(kSampleOther)).c_str(), 0);
    chmod(dir.At("set/locked").c_str(), 0);
    const std::string line = std::string("N, ") + kLine + "\r\n";
    const std::string failures =
        "vexa-sigmake: set/locked: the folder cannot be read\n"
        "vexa-sigmake: set/shut.exe: * Error: unable to open file! (Permission denied)\n";
    const vexa_test::ToolRun run = RunTool({"N", "set"}, dir.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, line);
    EXPECT_EQ(run.err, failures + "vexa-sigmake: left out 2 samples that could not be read\n" +
                           "vexa-sigmake: 2 samples (x86), 1 cluster\nvexa-sigmake: N: " + kCounts + "\n");
    const vexa_test::ToolRun strict = RunTool({"--strict", "N", "set"}, dir.path);
    EXPECT_EQ(strict.status, 1);
    EXPECT_EQ(strict.out, "");
    EXPECT_EQ(strict.err,
              failures + "vexa-sigmake: --strict: 2 samples could not be read, no line is made\n");
    const vexa_test::ToolRun against =
        RunTool({"N", "set/a.exe", "set/open/b.exe", "--against", "set"}, dir.path);
    EXPECT_EQ(against.status, 2);
    EXPECT_EQ(against.out, "");
    EXPECT_EQ(against.err, "vexa-sigmake: --against set/locked: the folder cannot be read\n");
    chmod(dir.At("set/locked").c_str(), 0755);
}
#endif

// Samples of two machines whose lines are byte for byte the same (a jump
// and its fill, as Go's 32- and 64-bit programs have): one line, named for
// both machines, and --members lists every sample of it.
TEST(SigmakeBulkTest, IdenticalLinesOfTwoMachinesNameBoth) {
    TempDir dir;
    const char* stub =
        "E9 10 20 00 00 CC CC CC CC CC CC CC CC CC CC CC 00 00 00 00 00 00 00 00 00 00 00 00 "
        "00 00 00 00";
    dir.Write("x86.exe", vexa_test::EntryCodeImage(0x14C, stub, false));
    dir.Write("x64.exe", vexa_test::EntryCodeImage(0x8664, stub, false));
    const vexa_test::ToolRun run =
        RunTool({"--members", "members.txt", "Stub", "x86.exe", "x64.exe"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.out.find("Stub - x86 or x86-64, E9 "), 0u) << run.out;
    EXPECT_EQ(run.out.find("\r\n"), run.out.size() - 2) << run.out;
    std::ifstream members(dir.At("members.txt"), std::ios::binary);
    const std::string listed((std::istreambuf_iterator<char>(members)), std::istreambuf_iterator<char>());
    EXPECT_EQ(listed, "Stub - x86 or x86-64\tx64.exe\nStub - x86 or x86-64\tx86.exe\n");
}

// A folder without a PE image gives no samples, which the run says as
// such; a signature file that means nothing to the report is warned of.
TEST(SigmakeBulkTest, NoSamplesAndSignatureFilesThatMeanNothing) {
    TempDir dir;
    std::filesystem::create_directories(dir.At("empty"));
    std::filesystem::create_directories(dir.At("texts"));
    dir.Write("texts/readme.txt", "hello");
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    dir.Write("lf.sig", "Old, 33 C0\nOlder, 31 C0\n");
    dir.Write("empty.sig", "");
    dir.Write("bom.sig", "\xEF\xBB\xBF#saved by an editor\r\nOld, 33 C0 C3 90 90 90 90 90\r\n");
    const std::string counts =
        std::string("vexa-sigmake: 2 samples (x86), 1 cluster\nvexa-sigmake: N: ") +
        "2 samples, 31 tokens, 23 fixed, 8 wildcarded as operands, 0 by disagreement\n";
    const std::vector<vexa_test::ToolCase> cases = {
        {{"N", "empty"}, 1, "", "vexa-sigmake: no samples: no PE image among the files given\n"},
        {{"N", "texts"},
         1,
         "",
         "vexa-sigmake: folders: skipped 1 file that is not a PE image\n"
         "vexa-sigmake: no samples: no PE image among the files given\n"},
        {{"--signatures", "lf.sig", "N", "a.exe", "b.exe"},
         0,
         std::string("N, ") + kLine + "\r\n",
         "vexa-sigmake: warning: the signature file lf.sig: its lines end in LF only, but only CR or CR LF "
         "ends a line: the whole file is one line, and every name is Unknow!\n" +
             counts},
        {{"--signatures", "empty.sig", "N", "a.exe", "b.exe"},
         0,
         std::string("N, ") + kLine + "\r\n",
         "vexa-sigmake: warning: the signature file empty.sig: it is empty: every name is Unknow!\n" +
             counts},
        {{"--signatures", "bom.sig", "N", "a.exe", "b.exe"},
         0,
         std::string("N, ") + kLine + "\r\n",
         "vexa-sigmake: warning: the signature file bom.sig: it begins with a UTF-8 byte-order mark (EF BB "
         "BF), which is read as the first bytes of line 1: a comment there is no comment, and a name there "
         "begins with the mark\n" +
             counts},
    };
    vexa_test::ExpectToolCases(cases, dir.path);
}

#ifndef _WIN32
// Output that cannot be written fails the run with the system's reason:
// standard output, and the --members file.
TEST(SigmakeBulkTest, OutputThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    dir.Write("a.exe", X86Sample(kSampleBuild1));
    dir.Write("b.exe", X86Sample(kSampleBuild2));
    for (const auto kind : {vexa_test::StdoutKind::DevFull, vexa_test::StdoutKind::Closed}) {
        const vexa_test::ToolRun run = RunTool({"N", "a.exe", "b.exe"}, dir.path, kind);
        EXPECT_EQ(run.status, 2);
        const std::string said = run.err.substr(run.err.rfind("vexa-sigmake: "));
        EXPECT_EQ(said, kind == vexa_test::StdoutKind::DevFull
                            ? "vexa-sigmake: cannot write the output: No space left on device\n"
                            : "vexa-sigmake: cannot write the output: Bad file descriptor\n");
    }
    const vexa_test::ToolRun members = RunTool({"--members", "/dev/full", "N", "a.exe", "b.exe"}, dir.path);
    EXPECT_EQ(members.status, 2);
    EXPECT_NE(members.err.find("vexa-sigmake: --members /dev/full: No space left on device\n"),
              std::string::npos)
        << members.err;
    const vexa_test::ToolRun help = RunTool({"--help"}, dir.path, vexa_test::StdoutKind::DevFull);
    EXPECT_EQ(help.status, 2);
    EXPECT_EQ(help.err, "vexa-sigmake: cannot write the output: No space left on device\n");
}
#endif

}  // namespace
