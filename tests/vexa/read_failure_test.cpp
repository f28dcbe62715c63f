// Runs whose file reads fail at a chosen call, through the platform's seam:
// a failed image read leaves its buffer as it was and reports nothing, a
// failed signature read ends the reading with the best name found so far.
#include <gtest/gtest.h>

#include <string>

#include "capture.h"
#include "e2e_images.h"
#include "expected_output.h"
#include "platform/platform.h"
#include "run/run.h"
#include "temp_dir.h"

namespace vexa {
namespace {

struct FailingRun {
    std::string out;
    int status = -1;
    std::int64_t reads = 0;
};

// The whole run on console.exe in the current directory, with read call
// `failing` failing (0: none).
FailingRun RunFailing(std::int64_t failing) {
    FailingRun run;
    FailReadCall(failing);
    run.out = vexa_test::Captured([&](Output& out) { run.status = RunVexa("console.exe", out); });
    run.reads = ReadCallsSoFar();
    FailReadCall(0);
    return run;
}

// The report with its code dump shown as 32 spaces (20h), as a dump whose
// read failed leaves it.
std::string WithSpacesDump(const std::string& out) {
    const std::string label = "Code dump      : ";
    const std::size_t at = out.find(label) + label.size();
    std::string spaces;
    for (int k = 0; k < 16; ++k) spaces += "20 ";
    std::string changed = out;
    changed.replace(at, 48, spaces);
    changed.replace(at + 48 + 2 + 17, 48, spaces);
    return changed;
}

TEST(ReadFailureTest, AFailedImageReadLeavesItsBufferAndReportsNothing) {
    vexa_test::TempDir dir;
    dir.Write("console.exe", vexa_test::ConsoleImage());
    vexa_test::ChangeDirectory cd(dir.path);
    const FailingRun normal = RunFailing(0);
    ASSERT_EQ(normal.status, 0);
    ASSERT_GE(normal.reads, 4);  // DOS header, PE header, section table, code
    // The first two reads fill the header records: left as they were, zero,
    // they fail the checks with the checks' own messages.
    const std::string banner = "\r\nVexa - Quorvel v1.40b\r\n\r\n";
    EXPECT_EQ(RunFailing(1).out, banner + "* Error: file is not an EXE!\r\n");
    EXPECT_EQ(RunFailing(1).status, 1);
    EXPECT_EQ(RunFailing(2).out, banner + "* Error: file is not a PE!\r\n");
    // The last read is the code dump's: its 32 spaces stay, and the run
    // goes on to its end.
    const FailingRun dump = RunFailing(normal.reads);
    EXPECT_EQ(dump.status, 0);
    EXPECT_EQ(dump.out, WithSpacesDump(normal.out));
    EXPECT_EQ(vexa_test::LastLine(dump.out), "Comp/Enc/Pack  : Unknow!");
    // Any read between them: a complete report all the same.
    for (std::int64_t call = 3; call < normal.reads; ++call) {
        const FailingRun run = RunFailing(call);
        EXPECT_EQ(run.status, 0) << call;
        EXPECT_EQ(vexa_test::LastLine(run.out), "Comp/Enc/Pack  : Unknow!") << call;
    }
}

TEST(ReadFailureTest, AFailedSignatureReadEndsTheReadingWithTheBestNameSoFar) {
    vexa_test::TempDir dir;
    dir.Write("console.exe", vexa_test::ConsoleImage());
    vexa_test::ChangeDirectory cd(dir.path);
    const std::int64_t image_reads = RunFailing(0).reads;
    // A winner in the first block of the file, a better one in the second.
    std::string file = "Early, 55\r\n";
    while (file.size() < 70000) file += "#padding that fills the first block of the file\r\n";
    file += "Late, 55 8B EC\r\n";
    dir.Write("VEXA.SIG", file);
    const FailingRun normal = RunFailing(0);
    EXPECT_EQ(vexa_test::LastLine(normal.out), "Comp/Enc/Pack  : Late");
    EXPECT_EQ(normal.reads, image_reads + 3);  // two blocks, then the end
    // A failure of the read that would find the end loses nothing.
    EXPECT_EQ(vexa_test::LastLine(RunFailing(image_reads + 3).out), "Comp/Enc/Pack  : Late");
    const FailingRun second = RunFailing(image_reads + 2);
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(vexa_test::LastLine(second.out), "Comp/Enc/Pack  : Early");
    const FailingRun first = RunFailing(image_reads + 1);
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(vexa_test::LastLine(first.out), "Comp/Enc/Pack  : Unknow!");
    // The report itself is the same in all three.
    EXPECT_EQ(second.out.substr(0, second.out.rfind("Comp/Enc/Pack")),
              normal.out.substr(0, normal.out.rfind("Comp/Enc/Pack")));
}

}  // namespace
}  // namespace vexa
