// Runs under the limits a user or a service sets on a process (ulimit -v,
// ulimit -n), set on the scanner's own process before it starts: the
// records are those of a run without them, or the run ends in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

namespace fs = std::filesystem;

constexpr unsigned long long kMiB = 1ull << 20;

// A tree of `count` small files, most in one folder: PE images, and files
// that are no image, so that every kind of record is made.
void WriteTree(TempDir& dir, int count) {
    const std::string image = ConsoleImage();
    fs::create_directories(dir.At("t/few"));
    for (int i = 0; i < count; ++i) {
        const std::string folder = i % 10 == 0 ? "t/few/" : "t/";
        dir.Write(folder + std::to_string(i) + ".exe", i % 3 == 0 ? std::string("MZ") : image);
    }
    dir.Write("VEXA.SIG", ConsoleSignatures());
}

TEST(ScanLimitsTest, UnderAMemoryLimitTheRecordsAreThoseOfAnUnlimitedRun) {
#ifdef VEXA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit leaves";
#endif
    TempDir dir;
    WriteTree(dir, 800);
    const ToolRun free = RunTool({"--quiet", "t"}, dir.path);
    ASSERT_EQ(free.status, 0);
    ASSERT_EQ(free.err, "");
    for (const unsigned long long mib : {12ull, 20ull, 30ull, 48ull, 100ull}) {
        for (const char* jobs : {"4", "64", "256"}) {
            SCOPED_TRACE(std::to_string(mib) + " MiB, jobs " + jobs);
            ChildLimits limits;
            limits.address_space_bytes = mib * kMiB;
            const ToolRun run =
                RunProgramLimited(ToolPath(), {"--quiet", "--jobs", jobs, "t"}, dir.path, limits);
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.out, free.out);
        }
    }
}

TEST(ScanLimitsTest, ASignatureFileLargerThanMemoryEndsTheRunWithOneLine) {
#ifdef VEXA_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory needs more address space than any limit leaves";
#endif
    TempDir dir;
    dir.Write("a.exe", ConsoleImage());
    dir.Write("big.sig", ConsoleSignatures());
    fs::resize_file(dir.At("big.sig"), 1ull << 30);
    ChildLimits limits;
    limits.address_space_bytes = 256 * kMiB;
    for (const char* quiet : {"--quiet", "--no-notes"}) {
        const ToolRun run =
            RunProgramLimited(ToolPath(), {quiet, "--signatures", "big.sig", "a.exe"}, dir.path, limits);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "vexa-scan: out of memory\n");
    }
}

}  // namespace
}  // namespace vexa_test
