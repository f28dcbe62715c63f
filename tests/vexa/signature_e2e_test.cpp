// The signature file as the built tool finds and reads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "e2e_images.h"
#include "run_tool.h"
#include "signature_cases.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

TEST(SignatureFileTest, FoundOnlyAsAPlainFileNamedExactly) {
    const SignatureCase cases[] = {
        {"present", [](const TempDir& d) { d.Write("VEXA.SIG", ConsoleSignatures()); },
         "Comp/Enc/Pack  : Example Compiler 6"},
        {"absent", [](const TempDir&) {}, "Comp/Enc/Pack  : Unknow!"},
        {"a directory", [](const TempDir& d) { std::filesystem::create_directory(d.At("VEXA.SIG")); },
         "Comp/Enc/Pack  : Unknow!"},
    };
    ExpectFinalLines(cases);
}

TEST(SignatureFileTest, CheckDirectivesAreCommentsToTheTool) {
    // The directive's reason holds what would be the best line of all, were
    // it read as a signature line; the report is the same byte for byte.
    const std::string plain = ConsoleSignatures() + "Short, 55 8B\r\n";
    const std::string directed =
        "#check: allow few-fixed: any, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 "
        "A1 00 00 00 00 50\r\n" +
        ConsoleSignatures() + "  #check: allow few-fixed: short on purpose\r\nShort, 55 8B\r\n";
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    dir.Write("VEXA.SIG", plain);
    const ToolRun before = RunTool({"console.exe"}, dir.path);
    dir.Write("VEXA.SIG", directed);
    const ToolRun after = RunTool({"console.exe"}, dir.path);
    EXPECT_EQ(before.status, 0);
    EXPECT_EQ(LastLine(before.out), "Comp/Enc/Pack  : Example Compiler 6");
    EXPECT_EQ(after.out, before.out);
    EXPECT_EQ(after.status, before.status);
    EXPECT_EQ(after.err, before.err);
}

TEST(SignatureFileTest, ImageNamedByItsSignatureFileIsNotConfused) {
    // The image itself may be named VEXA.SIG: it is then read both ways.
    TempDir dir;
    dir.Write("VEXA.SIG", ConsoleImage());
    const ToolRun run = RunTool({"VEXA.SIG"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LastLine(run.out).substr(0, 17), "Comp/Enc/Pack  : ");
}

TEST(SignatureFileTest, RunsSideBySideInOneFolderEachReadTheFile) {
    // Where the file is opened without sharing, runs at the same moment in
    // one folder meet each other's hold on it. Each must still read it: a
    // run that fell back to Unknow! would name the image wrongly.
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    dir.Write("VEXA.SIG", ConsoleSignatures());
    constexpr std::size_t kSideBySide = 8;
    constexpr std::size_t kRounds = 4;
    std::vector<ToolRun> runs(kSideBySide * kRounds);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kSideBySide; ++t) {
        threads.emplace_back([&runs, &dir, t] {
            for (std::size_t r = 0; r < kRounds; ++r)
                runs[t * kRounds + r] = RunTool({"console.exe"}, dir.path);
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const ToolRun& run : runs) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Example Compiler 6");
    }
}

}  // namespace
}  // namespace vexa_test
