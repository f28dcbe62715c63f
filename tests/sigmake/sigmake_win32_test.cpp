// vexa-sigmake as a Windows user types it: folder names may be written
// with "\", and what it prints is still the Linux build's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using vexa_test::RunTool;
using vexa_test::TempDir;

TEST(SigmakeWin32Test, NamesFoundInFoldersAreWrittenWithSlashes) {
    TempDir dir;
    dir.Write("a.exe", vexa_test::X86Sample(vexa_test::kSampleBuild1));
    dir.Write("b.exe", vexa_test::X86Sample(vexa_test::kSampleBuild2));
    std::filesystem::create_directories(dir.At("corpus/deeper"));
    dir.Write("corpus/deeper/c.exe", vexa_test::X86Sample(vexa_test::kSampleBuild1));
    for (const char* folder : {"corpus", "corpus\\", ".\\corpus"}) {
        const vexa_test::ToolRun run = RunTool({"N", "a.exe", "b.exe", "--against", folder}, dir.path);
        EXPECT_EQ(run.status, 0) << folder;
        const std::string shown = std::string(folder) == ".\\corpus" ? "./corpus" : "corpus";
        EXPECT_NE(run.err.find("vexa-sigmake: against 1 file (0 not read as PE images): 1 claimed\n"
                               "vexa-sigmake: N: claims 1 file\n"
                               "vexa-sigmake:   " +
                               shown + "/deeper/c.exe\n"),
                  std::string::npos)
            << folder << "\n"
            << run.err;
    }
}

// The paths' patterns are expanded, as the scanner expands them; the NAME
// is a name, even when it looks like a pattern that finds a file.
TEST(SigmakeWin32Test, PatternsInThePathsAreExpandedNotInTheName) {
    TempDir dir;
    std::filesystem::create_directories(dir.At("s"));
    dir.Write("s/a.exe", vexa_test::X86Sample(vexa_test::kSampleBuild1));
    dir.Write("s/b.exe", vexa_test::X86Sample(vexa_test::kSampleBuild2));
    dir.Write("Name1.txt", "not a sample");
    const vexa_test::ToolRun run = RunTool({"Name*", "s\\*.exe"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Name*, 55 8B EC 6A FF 68 ", 0), 0u) << run.out;
    EXPECT_EQ(run.err.rfind("vexa-sigmake: 2 samples (x86), 1 cluster\n", 0), 0u) << run.err;
    // After --by-toolchain there is no NAME: every argument is a path.
    const vexa_test::ToolRun grouped = RunTool({"--by-toolchain", "s\\*.exe"}, dir.path);
    EXPECT_EQ(grouped.err.find("s\\*.exe"), std::string::npos) << grouped.err;
}

}  // namespace
