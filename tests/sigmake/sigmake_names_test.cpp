// File names as vexa-sigmake takes and shows them: the bytes given on the
// command line, and the names found in folders, reach the messages
// unchanged, and a folder's own separators read "/" on every platform. On
// Windows the names are UTF-8 as on Linux (the program's code page).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace {

using vexa_test::kSampleBuild1;
using vexa_test::kSampleBuild2;
using vexa_test::RunTool;
using vexa_test::TempDir;
using vexa_test::X86Sample;

// A file of the folder by its UTF-8 name, made through the wide names of
// std::filesystem: on Windows a narrow name would go through the C
// runtime's locale instead, whatever the code page.
std::filesystem::path PathIn(const TempDir& dir, const std::string& name) {
    return std::filesystem::u8path(dir.path) / std::filesystem::u8path(name);
}

void Write(const TempDir& dir, const std::string& name, const std::string& bytes) {
    std::ofstream file(PathIn(dir, name), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(SigmakeNamesTest, Utf8NamesOfSamplesLinesAndFoldersComeOutAsGiven) {
    TempDir dir;
    const std::string cafe = "caf\xC3\xA9.exe";     // café.exe
    const std::string folder = "\xCE\xB1\xCE\xB2";  // αβ
    Write(dir, cafe, X86Sample(kSampleBuild1));
    Write(dir, "b.exe", X86Sample(kSampleBuild2));
    std::filesystem::create_directories(PathIn(dir, folder + "/sub"));
    Write(dir, folder + "/\xC3\xB1.exe", X86Sample(kSampleBuild2));      // ñ.exe
    Write(dir, folder + "/sub/\xC3\xBC.exe", X86Sample(kSampleBuild1));  // ü.exe
    Write(dir, folder + "/notes \xE2\x82\xAC.txt", "not an image");      // notes €.txt
    const std::string name = "Compilateur \xC3\xA9t\xC3\xA9";            // Compilateur été
    const vexa_test::ToolRun run = RunTool({name, cafe, "b.exe", "--against", folder}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out,
              name +
                  ", 55 8B EC 6A FF 68 ?? ?? ?? ?? E8 ?? ?? ?? ?? 64 A1 00 00 00 00 50 64 89 25 00 00 "
                  "00 00 83 EC\r\n");
    EXPECT_EQ(run.err,
              "vexa-sigmake: 2 samples (x86), 1 cluster\n"
              "vexa-sigmake: " +
                  name +
                  ": 2 samples, 31 tokens, 23 fixed, 8 wildcarded as operands, 0 by disagreement\n"
                  "vexa-sigmake: against 3 files (1 not read as a PE image): 2 claimed\n"
                  "vexa-sigmake: " +
                  name +
                  ": claims 2 files\n"
                  "vexa-sigmake:   " +
                  folder +
                  "/sub/\xC3\xBC.exe\n"
                  "vexa-sigmake:   " +
                  folder + "/\xC3\xB1.exe\n");
}

TEST(SigmakeNamesTest, Utf8NamesInRefusals) {
    TempDir dir;
    Write(dir, "b.exe", X86Sample(kSampleBuild2));
    Write(dir, "\xC3\xA9t\xC3\xA9.txt",
          "plain text, long enough to be more than sixty-four bytes of anything");
    const struct {
        const char* file;
        const char* err;
    } cases[] = {
        {"\xC3\xB1-missing.exe",
         "vexa-sigmake: \xC3\xB1-missing.exe: * Error: File not found!\n"
         "vexa-sigmake: --strict: 1 sample could not be read, no line is made\n"},
        {"\xC3\xA9t\xC3\xA9.txt",
         "vexa-sigmake: \xC3\xA9t\xC3\xA9.txt: * Error: file is not an EXE!\n"
         "vexa-sigmake: --strict: 1 sample could not be read, no line is made\n"},
    };
    for (const auto& c : cases) {
        const vexa_test::ToolRun run = RunTool({"--strict", "N", "b.exe", c.file}, dir.path);
        EXPECT_EQ(run.status, 1) << c.file;
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "") << c.file;
    }
}

}  // namespace
