// Runs under the limits a user or a service sets on a process (ulimit -v,
// ulimit -n), set on the scanner's own process before it starts: the
// records are those of a run without them, or the run ends in one line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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

TEST(ScanLimitsTest, UnderALimitOfOpenFilesTheRecordsAreThoseOfAnUnlimitedRun) {
#ifdef VEXA_SANITIZED
    // Their checks of memory open a pipe each time: with every descriptor
    // taken, a sound pointer reads to them as one they cannot check.
    GTEST_SKIP() << "the sanitizers need descriptors of their own, which the limit takes";
#endif
    TempDir dir;
    WriteTree(dir, 800);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--quiet"}, {"--quiet", "--hash", "--json"}}) {
        std::vector<std::string> args = options;
        args.emplace_back("t");
        const ToolRun free = RunTool(args, dir.path);
        ASSERT_EQ(free.status, 0);
        ASSERT_EQ(free.err, "");
        // 4 leaves one file open at a time beside the three streams.
        for (const unsigned long long files : {4ull, 5ull, 8ull, 12ull}) {
            for (const char* jobs : {"1", "4", "64"}) {
                SCOPED_TRACE(options.back() + ", " + std::to_string(files) + " open files, jobs " + jobs);
                std::vector<std::string> limited = {"--jobs", jobs};
                limited.insert(limited.end(), args.begin(), args.end());
                ChildLimits limits;
                limits.open_files = files;
                const ToolRun run = RunProgramLimited(ToolPath(), limited, dir.path, limits);
                EXPECT_EQ(run.signal, 0);
                EXPECT_EQ(run.status, 0);
                EXPECT_EQ(run.err, "");
                EXPECT_EQ(run.out, free.out);
            }
        }
    }
    // The note says why the files are examined one by one.
    ChildLimits one;
    one.open_files = 4;
    const ToolRun said = RunProgramLimited(ToolPath(), {"t/few"}, dir.path, one);
    EXPECT_EQ(said.err,
              "vexa-scan: room for one open file only (the limit of open files): the files are examined one "
              "by one\n");
}

}  // namespace
}  // namespace vexa_test
