// The signature file as the built tool finds and reads it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

std::string LastLine(const std::string& out) {
    const std::size_t end = out.rfind("\r\n");
    const std::size_t start = out.rfind("\r\n", end - 1);
    return out.substr(start + 2, end - start - 2);
}

TEST(SignatureFileTest, FoundOnlyAsAPlainFileNamedExactly) {
    struct Row { const char* what; void (*prepare)(const TempDir&); const char* last; };
    const Row rows[] = {
        {"present", [](const TempDir& d) { d.Write("VEXA.SIG", ConsoleSignatures()); }, "Comp/Enc/Pack  : Example Compiler 6"},
        {"absent", [](const TempDir&) {}, "Comp/Enc/Pack  : Unknow!"},
        {"other case", [](const TempDir& d) { d.Write("vexa.sig", ConsoleSignatures()); }, "Comp/Enc/Pack  : Unknow!"},
        {"a directory", [](const TempDir& d) { std::filesystem::create_directory(d.At("VEXA.SIG")); }, "Comp/Enc/Pack  : Unknow!"},
        {"a FIFO, refused without blocking", [](const TempDir& d) { mkfifo(d.At("VEXA.SIG").c_str(), 0600); }, "Comp/Enc/Pack  : Unknow!"},
        {"a link to the file", [](const TempDir& d) {
             d.Write("real.sig", ConsoleSignatures());
             std::filesystem::create_symlink(d.At("real.sig"), d.At("VEXA.SIG"));
         }, "Comp/Enc/Pack  : Example Compiler 6"},
        {"a link to /dev/zero", [](const TempDir& d) { std::filesystem::create_symlink("/dev/zero", d.At("VEXA.SIG")); }, "Comp/Enc/Pack  : Unknow!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        dir.Write("console.exe", ConsoleImage());
        row.prepare(dir);
        const ToolRun run = RunTool({"console.exe"}, dir.path);
        EXPECT_EQ(LastLine(run.out), row.last);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

TEST(SignatureFileTest, UnreadableFileGivesUnknow) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    chmod(dir.Write("VEXA.SIG", ConsoleSignatures()).c_str(), 0);
    const ToolRun run = RunTool({"console.exe"}, dir.path);
    EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Unknow!");
    EXPECT_EQ(run.status, 0);
}

TEST(SignatureFileTest, ImageNamedByItsSignatureFileIsNotConfused) {
    // The image itself may be named VEXA.SIG: it is then read both ways.
    TempDir dir;
    dir.Write("VEXA.SIG", ConsoleImage());
    const ToolRun run = RunTool({"VEXA.SIG"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LastLine(run.out).substr(0, 17), "Comp/Enc/Pack  : ");
}

}  // namespace
}  // namespace vexa_test
