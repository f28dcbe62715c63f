// Cases that only POSIX systems can set up: FIFOs, links, permissions,
// byte-exact case and any byte in a name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "deep_chain.h"
#include "e2e_images.h"
#include "expected_output.h"
#include "run_tool.h"
#include "signature_cases.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

TEST(PosixTest, ImageNamesThatAreNoRegularFile) {
    TempDir dir;
    mkfifo(dir.At("pipe.exe").c_str(), 0600);
    std::filesystem::create_symlink(dir.At("loop2"), dir.At("loop1"));
    std::filesystem::create_symlink(dir.At("loop1"), dir.At("loop2"));
    struct Row {
        std::string name;
        const char* message;
    };
    const Row rows[] = {
        {"pipe.exe", "* Error: unable to open file!"},  // must not wait for a writer
        {"/dev/zero", "* Error: unable to open file!"},
        {"/dev/null", "* Error: unable to open file!"},
        {"loop1", "* Error: File not found!"},
        {".", "* Error: File not found!"},
        {"..", "* Error: File not found!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = RunTool({row.name}, dir.path);
        EXPECT_EQ(run.out, FailureOutput(row.message));
        EXPECT_EQ(run.status, 1);
    }
}

// A path longer than the system takes whole (PATH_MAX bytes) names its
// file as a short one does: the complete report, byte for byte.
TEST(PosixTest, APathLongerThanTheSystemTakesWhole) {
    TempDir dir;
    dir.Write("VEXA.SIG", ConsoleSignatures());
    DeepChain chain(dir.path, 25);
    ASSERT_TRUE(chain.whole);
    ASSERT_TRUE(chain.Write(25, "console.exe", ConsoleImage()));
    const std::string folder = ChainPath(kChainLevel, 24);
    ASSERT_GT(folder.size(), 4096u);
    const ToolRun run = RunTool({folder + "/console.exe"}, dir.path);
    EXPECT_EQ(run.out, ConsoleReport());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(RunTool({folder + "/none.exe"}, dir.path).out, FailureOutput("* Error: File not found!"));
    EXPECT_EQ(RunTool({folder + "/"}, dir.path).out, FailureOutput("* Error: unable to open file!"));
}

TEST(PosixTest, DirectoryPatternFindsPlainFilesOnly) {
    TempDir dir;
    std::filesystem::create_directory(dir.At("full"));
    std::filesystem::create_directory(dir.At("empty"));
    dir.Write("full/a.exe", ConsoleImage());
    EXPECT_EQ(RunTool({"full/"}, dir.path).out, FailureOutput("* Error: unable to open file!"));
    EXPECT_EQ(RunTool({"empty/"}, dir.path).out, FailureOutput("* Error: File not found!"));
}

// A folder holding only "*x": every pattern that names it finds it (the
// name itself among them), and the open of a name with wildcards then fails
// the same way for all; a pattern that names nothing there is not found.
TEST(PosixTest, PatternsFindANameThatHoldsAStar) {
    TempDir dir;
    std::filesystem::create_directory(dir.At("dir"));
    dir.Write("dir/*x", ConsoleImage());
    struct Row {
        std::string name;
        const char* message;
    };
    const Row rows[] = {
        {"dir/*", "* Error: unable to open file!"},  {"dir/?x", "* Error: unable to open file!"},
        {"dir/**", "* Error: unable to open file!"}, {"dir/*?", "* Error: unable to open file!"},
        {"dir/", "* Error: unable to open file!"},   {"dir/*y", "* Error: File not found!"},
        {"dir/*x", "* Error: unable to open file!"}, {"dir/?", "* Error: File not found!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ToolRun run = RunTool({row.name}, dir.path);
        EXPECT_EQ(run.out, FailureOutput(row.message));
        EXPECT_EQ(run.status, 1);
    }
}

TEST(PosixTest, NamesWithAnyByte) {
    TempDir dir;
    const std::vector<std::string> names = {"a\"b.exe", "\x80\xFF\xC3\xA9.exe", "line\nfeed.exe", ".dotfile",
                                            std::string(250, 'n')};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        dir.Write(name, ConsoleImage());
        const ToolRun run = RunTool({name}, dir.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Unknow!");
    }
}

TEST(PosixTest, SignatureFileKinds) {
    const SignatureCase cases[] = {
        {"other case", [](const TempDir& d) { d.Write("vexa.sig", ConsoleSignatures()); },
         "Comp/Enc/Pack  : Unknow!"},
        {"a FIFO, refused without blocking", [](const TempDir& d) { mkfifo(d.At("VEXA.SIG").c_str(), 0600); },
         "Comp/Enc/Pack  : Unknow!"},
        {"a link to the file",
         [](const TempDir& d) {
             d.Write("real.sig", ConsoleSignatures());
             std::filesystem::create_symlink(d.At("real.sig"), d.At("VEXA.SIG"));
         },
         "Comp/Enc/Pack  : Example Compiler 6"},
        {"a link to /dev/zero",
         [](const TempDir& d) { std::filesystem::create_symlink("/dev/zero", d.At("VEXA.SIG")); },
         "Comp/Enc/Pack  : Unknow!"},
    };
    ExpectFinalLines(cases);
}

TEST(PosixTest, UnreadableFiles) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    chmod(dir.Write("locked.exe", ConsoleImage()).c_str(), 0);
    EXPECT_EQ(RunTool({"locked.exe"}, dir.path).out, FailureOutput("* Error: unable to open file!"));
    chmod(dir.Write("VEXA.SIG", ConsoleSignatures()).c_str(), 0);
    const ToolRun run = RunTool({"console.exe"}, dir.path);
    EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Unknow!");
    EXPECT_EQ(run.status, 0);
}

}  // namespace
}  // namespace vexa_test
