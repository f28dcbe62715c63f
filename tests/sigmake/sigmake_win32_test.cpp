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

const char* const kFirst =
    "55 8B EC 6A FF 68 00 10 40 00 E8 10 00 00 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 58";
const char* const kSecond =
    "55 8B EC 6A FF 68 80 11 40 00 E8 F0 01 00 00 64 A1 00 00 00 00 50 64 89 25 00 00 00 00 83 EC 68";

std::string Sample(const char* code) { return vexa_test::EntryCodeImage(0x14C, code, false); }

TEST(SigmakeWin32Test, NamesFoundInFoldersAreWrittenWithSlashes) {
    TempDir dir;
    dir.Write("a.exe", Sample(kFirst));
    dir.Write("b.exe", Sample(kSecond));
    std::filesystem::create_directories(dir.At("corpus/deeper"));
    dir.Write("corpus/deeper/c.exe", Sample(kFirst));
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
