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

}  // namespace
