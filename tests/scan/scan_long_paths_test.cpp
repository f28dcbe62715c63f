// Paths longer than the system takes whole (PATH_MAX bytes), which a walk
// reaches as find does: a chain of folders deep enough that its paths need
// two and three runs of parts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "deep_chain.h"
#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tool_cases.h"

namespace vexa_test {
namespace {

TEST(ScanLongPathsTest, ATreeDeeperThanTheSystemTakesWholeIsWalked) {
    TempDir dir;
    dir.Write("VEXA.SIG", ConsoleSignatures());
    ASSERT_EQ(mkdir(dir.At("t").c_str(), 0755), 0);
    DeepChain chain(dir.At("t"), 45);
    ASSERT_TRUE(chain.whole);
    const std::string image = ConsoleImage();
    ASSERT_TRUE(chain.Write(5, "a.exe", image));
    ASSERT_TRUE(chain.Write(25, "b.exe", image));
    ASSERT_TRUE(chain.Link(25, "up", ".."));
    ASSERT_TRUE(chain.Write(45, "c.exe", "MZ"));
    // 1,006, 5,026 and 9,046 bytes: taken whole, then in two runs and three.
    const std::string a = ChainPath("t", 5) + "/a.exe";
    const std::string b = ChainPath("t", 25) + "/b.exe";
    const std::string c = ChainPath("t", 45) + "/c.exe";
    const std::string up = ChainPath("t", 25) + "/up";
    ASSERT_GT(b.size(), 4096u);
    ASSERT_GT(c.size(), 8192u);
    const std::string records = a + ": Example Compiler 6\n" + b + ": Example Compiler 6\n" + c +
                                ": * Error: file too short to be a valid PE!\n";
    const std::string link_skipped =
        "vexa-scan: " + up + ": skipped, a symbolic link (--follow follows links)\n";
    ExpectToolCases(
        {
            {{"--signatures", "VEXA.SIG", "t"}, 0, records, link_skipped},
            {{"--jobs", "1", "--signatures", "VEXA.SIG", "t"}, 0, records, link_skipped},
            {{"--jobs", "8", "--signatures", "VEXA.SIG", "t"}, 0, records, link_skipped},
            // Followed, each folder's identity is looked at by its path,
            // and the link's too: it leads back into the chain.
            {{"--follow", "--signatures", "VEXA.SIG", "t"},
             0,
             records,
             "vexa-scan: " + up + ": skipped, a symbolic link loop\n"},
            // Named: a file, one from the root, a folder, and one that is
            // not there.
            {{"--signatures", "VEXA.SIG", b}, 0, b + ": Example Compiler 6\n", ""},
            {{"--signatures", "VEXA.SIG", dir.path + "/" + c},
             0,
             dir.path + "/" + c + ": * Error: file too short to be a valid PE!\n",
             ""},
            {{"--signatures", "VEXA.SIG", ChainPath("t", 25)},
             0,
             b + ": Example Compiler 6\n" + c + ": * Error: file too short to be a valid PE!\n",
             link_skipped},
            {{"--signatures", "VEXA.SIG", ChainPath("t", 45) + "/none.exe"},
             1,
             ChainPath("t", 45) + "/none.exe: * Error: File not found! (No such file or directory)\n",
             ""},
        },
        dir.path);
#ifndef VEXA_SANITIZED
    // Under a limit of open files the folders on the way of a long path fit
    // beside the files held open: the same records. With 4 (one file beside
    // the three streams) a long path cannot be reached at all.
    for (const unsigned long long files : {5ull, 6ull, 8ull}) {
        SCOPED_TRACE(std::to_string(files) + " open files");
        ChildLimits limits;
        limits.open_files = files;
        for (const char* jobs : {"1", "4"}) {
            const ToolRun run = RunProgramLimited(
                ToolPath(), {"--quiet", "--jobs", jobs, "--signatures", "VEXA.SIG", "t"}, dir.path, limits);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.out, records);
            EXPECT_EQ(run.err, "");
        }
    }
#endif
}

}  // namespace
}  // namespace vexa_test
