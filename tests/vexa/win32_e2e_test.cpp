// Cases that only Windows can set up: attributes, locks and raw command lines.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

TEST(Win32Test, HiddenAndSystemFilesAreNotFound) {
    TempDir dir;
    SetFileAttributesA(dir.Write("hidden.exe", ConsoleImage()).c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(dir.Write("system.exe", ConsoleImage()).c_str(), FILE_ATTRIBUTE_SYSTEM);
    for (const char* name : {"hidden.exe", "system.exe"}) {
        SCOPED_TRACE(name);
        const ToolRun run = RunTool({name}, dir.path);
        EXPECT_EQ(run.out, FailureOutput("* Error: File not found!"));
        EXPECT_EQ(run.status, 1);
    }
}

TEST(Win32Test, DirectoryEndingInBackslash) {
    TempDir dir;
    std::filesystem::create_directory(dir.At("full"));
    std::filesystem::create_directory(dir.At("empty"));
    dir.Write("full\\a.exe", ConsoleImage());
    EXPECT_EQ(RunTool({"full\\"}, dir.path).out, FailureOutput("* Error: unable to open file!"));
    EXPECT_EQ(RunTool({"empty\\"}, dir.path).out, FailureOutput("* Error: File not found!"));
}

TEST(Win32Test, RawCommandLines) {
    TempDir dir;
    dir.Write("my file.exe", ConsoleImage());
    dir.Write("good.exe", ConsoleImage());
    const std::string tool = ToolPath();
    struct Row {
        std::string line;
        int status;
    };
    const Row rows[] = {
        {"\"" + tool + "\" \"my file.exe\"", 0},
        {"\"" + tool + "\"my file.exe", 0},
        {tool + " good.exe", 0},
        {tool + "\tgood.exe", 1},  // a tab is no separator: the name begins with it
        {tool, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const ToolRun run = RunToolRaw(row.line, dir.path);
        EXPECT_EQ(run.status, row.status);
        if (row.status == 0) {
            EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Unknow!");
        }
    }
    EXPECT_EQ(RunToolRaw(tool + "\tgood.exe", dir.path).out, FailureOutput("* Error: File not found!"));
    EXPECT_EQ(RunToolRaw(tool, dir.path).out, FailureOutput("Usage: Vexa <filename>"));
}

TEST(Win32Test, ImageHeldWithoutSharing) {
    TempDir dir;
    const std::string path = dir.Write("held.exe", ConsoleImage());
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ToolRun run = RunTool({"held.exe"}, dir.path);
    CloseHandle(holder);
    EXPECT_EQ(run.out, FailureOutput("* Error: unable to open file!"));
    EXPECT_EQ(run.status, 1);
}

TEST(Win32Test, SignatureFileHeldForAMomentIsWaitedFor) {
    // Another reader holds the file for a quarter of a second, as another run
    // reading it would for a moment: the run waits and reads it.
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    bool held = false;
    const ToolRun run =
        RunToolWhileHeld({"console.exe"}, dir.path, dir.Write("VEXA.SIG", ConsoleSignatures()), 250, held);
    ASSERT_TRUE(held);
    EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Example Compiler 6");
    EXPECT_EQ(run.status, 0);
}

TEST(Win32Test, LockedOrHiddenSignatureFile) {
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    const std::string sig = dir.Write("VEXA.SIG", ConsoleSignatures());
    HANDLE holder =
        CreateFileA(sig.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ToolRun locked = RunTool({"console.exe"}, dir.path);
    CloseHandle(holder);
    EXPECT_EQ(LastLine(locked.out), "Comp/Enc/Pack  : Unknow!");
    EXPECT_EQ(locked.status, 0);

    SetFileAttributesA(sig.c_str(), FILE_ATTRIBUTE_HIDDEN);
    const ToolRun hidden = RunTool({"console.exe"}, dir.path);
    EXPECT_EQ(LastLine(hidden.out), "Comp/Enc/Pack  : Unknow!");
    SetFileAttributesA(sig.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The name is matched without regard to case, as the system does.
    std::filesystem::rename(sig, dir.At("vexa.sig"));
    EXPECT_EQ(LastLine(RunTool({"console.exe"}, dir.path).out), "Comp/Enc/Pack  : Example Compiler 6");
}

TEST(Win32Test, BrokenStandardOutput) {
    // As on POSIX systems: a report that cannot be written fails the run
    // with one line that names the reason; a reader that went away does not.
    ImageLayout layout;
    layout.NumberOfSections = 20000;  // a report larger than a pipe holds
    layout.file_length = 0x80 + 24 + 224 + 40 * 20000;
    TempDir dir;
    dir.Write("many.exe", BuildImage(layout));
    dir.Write("small.exe", ConsoleImage());
    const struct {
        StdoutKind kind;
        const char* said;
    } cases[] = {
        {StdoutKind::Closed, "vexa: cannot write the output: Bad file descriptor\n"},
        {StdoutKind::DevFull, "vexa: cannot write the output: Permission denied\n"},
        {StdoutKind::PipeClosedEarly, ""},
    };
    for (const auto& c : cases) {
        for (const char* name : {"many.exe", "small.exe", "missing.exe"}) {
            SCOPED_TRACE(name);
            const ToolRun run = RunTool({name}, dir.path, c.kind);
            const bool failure = std::string(name) == "missing.exe" || c.said[0] != '\0';
            EXPECT_EQ(run.status, failure ? 1 : 0);
            EXPECT_EQ(run.err, c.said);
        }
    }
}

}  // namespace
}  // namespace vexa_test
