// vexa-sigconv as a user runs it: converting a database and checking a
// signature file, with their output, summaries and exit statuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "option_docs.h"
#include "run_tool.h"
#include "sigconv/sigconv_run.h"
#include "temp_dir.h"

namespace {

using vexa_test::RunTool;
using vexa_test::TempDir;

TEST(SigconvEndToEndTest, CheckOfAFileSavedWithLfLineEnds) {
    TempDir dir;
    dir.Write("VEXA.SIG", "#my signatures\nMine, 55 8B EC 6A FF 68 40 00\n");
    const vexa_test::ToolRun run = RunTool({"--check", "VEXA.SIG"}, dir.path);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out,
              "VEXA.SIG:1: error: LF bytes but no CR: the whole file is read as one line (lines must end in "
              "CR LF)\n"
              "1 line, 0 signatures, 1 error, 0 warnings\n");
    EXPECT_EQ(run.err, "");
}

TEST(SigconvEndToEndTest, CheckExitStatuses) {
    TempDir dir;
    dir.Write("good.sig", "#fine\r\nMine, 55 8B EC 6A FF 68 40 00\r\n");
    dir.Write("warned.sig", "Mine, 55 8B EC\r\n");
    dir.Write("allowed.sig", "#check: allow few-fixed: a call and a jump\r\nShort, E8 ?? ?? ?? ?? E9\r\n");
    // The file a run reads when none is named, which an empty name is not.
    dir.Write("VEXA.SIG", "Mine, 55 8B EC\r\n");
    const struct {
        std::vector<std::string> args;
        int status;
        const char* out;
        const char* err;
    } cases[] = {
        {{"--check", "good.sig"}, 0, "2 lines, 1 signature, 0 errors, 0 warnings\n", ""},
        {{"--check", "warned.sig"},
         0,
         "warned.sig:1: warning: only 3 fixed bytes: it claims unrelated files\n1 line, 1 signature, 0 "
         "errors, 1 warning\n",
         ""},
        {{"--check", "allowed.sig"},
         0,
         "allowed.sig:2: note: only 2 fixed bytes, allowed by line 1: \"a call and a jump\"\n2 lines, 1 "
         "signature, 0 errors, 0 warnings, 1 allowed by a #check directive\n",
         ""},
        // Standard input is empty: a warning, no error.
        {{"--check", "-"},
         0,
         "<stdin>:1: warning: the file is empty: it names nothing, and every name is Unknow!\n0 lines, 0 "
         "signatures, 0 errors, 1 warning\n",
         ""},
        // The system's reason follows (its words differ by platform).
        {{"--check", "missing.sig"}, 2, "", "vexa-sigconv: cannot read missing.sig: "},
        {{"--check", "."}, 2, "", "vexa-sigconv: cannot read .: "},
        {{"."}, 2, "", "vexa-sigconv: cannot read .: "},  // a folder is no database either
        // A usage error is one line, not the whole help.
        {{"--check"}, 2, "", "vexa-sigconv: --check needs FILE; see vexa-sigconv --help\n"},
        {{"--check="}, 2, "", "vexa-sigconv: --check needs a file name; see vexa-sigconv --help\n"},
        {{"--check", "good.sig", "warned.sig"},
         2,
         "",
         "vexa-sigconv: --check takes one FILE and no other; see vexa-sigconv --help\n"},
    };
    for (const auto& c : cases) {
        const vexa_test::ToolRun run = RunTool(c.args, dir.path);
        std::string shown;
        for (const std::string& a : c.args) shown += "[" + a + "]";
        EXPECT_EQ(run.status, c.status) << shown;
        EXPECT_EQ(run.out, c.out) << shown;
        EXPECT_EQ(run.err.compare(0, std::string(c.err).size(), c.err), 0) << shown << "\n" << run.err;
    }
}

TEST(SigconvEndToEndTest, ConversionCommandLine) {
    TempDir dir;
    dir.Write("userdb.txt",
              "[Packer 1.0]\r\nsignature = 60 E8 00 00 00 00 5D 81\r\nep_only = true\r\n"
              "[Elsewhere]\r\nsignature = 55 8B\r\nep_only = false\r\n");
    const vexa_test::ToolRun run = RunTool({"userdb.txt"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find("Packer 1.0, 60 E8 00 00 00 00 5D 81\r\n") != std::string::npos, true) << run.out;
    EXPECT_EQ(run.err, "vexa-sigconv: converted 1, loosened 0, skipped 1 (ep_only false 1, malformed 0)\n");
    const vexa_test::ToolRun empty = RunTool({"-"}, dir.path);
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.err, "vexa-sigconv: converted 0, loosened 0, skipped 0 (ep_only false 0, malformed 0)\n");
    EXPECT_EQ(RunTool({"missing.txt"}, dir.path).status, 2);
    EXPECT_EQ(RunTool({"a", "b"}, dir.path).status, 2);
    EXPECT_EQ(RunTool({"--bogus"}, dir.path).status, 2);
    const vexa_test::ToolRun version = RunTool({"--version"}, dir.path);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("vexa-sigconv ") + VEXA_RELEASE + "\n");
    const vexa_test::ToolRun help = RunTool({"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("at CR and at CR LF, never at a lone LF"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\"#check: allow few-fixed: REASON\""), std::string::npos) << help.out;
}

// A byte-order mark before line 1 is named as the cause of what follows.
TEST(SigconvEndToEndTest, CheckNamesAByteOrderMark) {
    TempDir dir;
    dir.Write("bom.sig", "\xEF\xBB\xBF#made in Notepad\r\nMine, 55 8B EC 6A FF 68 40 00\r\n");
    const vexa_test::ToolRun run = RunTool({"--check", "bom.sig"}, dir.path);
    EXPECT_EQ(
        run.out.find("bom.sig:1: warning: the file begins with a UTF-8 byte-order mark (EF BB BF): line 1 "
                     "begins with those three bytes"),
        0u)
        << run.out;
}

#ifndef _WIN32
// Output that cannot be written fails the run with the system's reason.
TEST(SigconvEndToEndTest, OutputThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    dir.Write("userdb.txt", "[Packer 1.0]\r\nsignature = 60 E8 00 00 00 00 5D 81\r\nep_only = true\r\n");
    dir.Write("good.sig", "#fine\r\nMine, 55 8B EC 6A FF 68 40 00\r\n");
    const struct {
        std::vector<std::string> args;
        vexa_test::StdoutKind kind;
        const char* reason;
    } cases[] = {
        {{"userdb.txt"}, vexa_test::StdoutKind::DevFull, "No space left on device"},
        {{"--check", "good.sig"}, vexa_test::StdoutKind::DevFull, "No space left on device"},
        {{"userdb.txt"}, vexa_test::StdoutKind::Closed, "Bad file descriptor"},
        {{"--check", "good.sig"}, vexa_test::StdoutKind::Closed, "Bad file descriptor"},
        {{"--version"}, vexa_test::StdoutKind::Closed, "Bad file descriptor"},
    };
    for (const auto& c : cases) {
        const vexa_test::ToolRun run = RunTool(c.args, dir.path, c.kind);
        EXPECT_EQ(run.status, 2) << c.reason;
        EXPECT_EQ(run.err, std::string("vexa-sigconv: cannot write the output: ") + c.reason + "\n");
    }
}

// A file larger than the memory the process may have ends the run with one
// line and status 2, never an abort.
TEST(SigconvEndToEndTest, AFileLargerThanMemoryEndsTheRunWithOneLine) {
#ifdef VEXA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit leaves";
#endif
    TempDir dir;
    dir.Write("big.sig", "#fine\r\nMine, 55 8B EC 6A FF 68 40 00\r\n");
    std::filesystem::resize_file(dir.At("big.sig"), 1ull << 30);
    vexa_test::ChildLimits limits;
    limits.address_space_bytes = 256ull << 20;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check", "big.sig"}, {"big.sig"}}) {
        const vexa_test::ToolRun run =
            vexa_test::RunProgramLimited(vexa_test::ToolPath(), args, dir.path, limits);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "vexa-sigconv: out of memory\n");
    }
}
#endif

}  // namespace

namespace {

// Every option declared in --help, the man page and the completions.
TEST(SigconvEndToEndTest, AHelpThatNamesEveryOption) {
    TempDir dir;
    const vexa_test::ToolRun help = RunTool({"--help"}, dir.path);
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, vexa::ToolHelpText(vexa::SigconvProgram()));
    EXPECT_NE(
        help.out.find("\n  --check FILE       check the signature file FILE (- reads standard input)\n"),
        std::string::npos)
        << help.out;
    EXPECT_EQ(RunTool({"-h"}, dir.path).out, help.out);
    vexa_test::ExpectEveryOptionDocumented(vexa::SigconvProgram(), help.out,
                                           vexa_test::ManPageSource("vexa-sigconv"));
    for (const char* shell : vexa::kCompletionShells) {
        const vexa_test::ToolRun completions = RunTool({"--completions", shell}, dir.path);
        EXPECT_EQ(completions.status, 0) << shell;
        EXPECT_EQ(completions.out, vexa::CompletionScript(vexa::SigconvProgram(), shell)) << shell;
        vexa_test::ExpectEveryOptionCompleted(vexa::SigconvProgram(), shell, completions.out);
    }
}

}  // namespace
