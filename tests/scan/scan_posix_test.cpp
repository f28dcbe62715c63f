// Hostile trees that only POSIX systems can set up: FIFOs, sockets, links
// and their loops, folders and files without read permission, and names
// with any byte.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "e2e_images.h"
#include "json_value.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tool_cases.h"
#include "unix_socket.h"

namespace vexa_test {
namespace {

namespace fs = std::filesystem;

TEST(ScanPosixTest, FifosSocketsAndDevicesAreSkippedNeverOpened) {
    TempDir dir;
    fs::create_directories(dir.At("t"));
    dir.Write("t/a.exe", ConsoleImage());
    // A FIFO that nobody writes to: opening it for reading would block.
    ASSERT_EQ(mkfifo(dir.At("t/fifo.exe").c_str(), 0600), 0);
    const int fd = BoundUnixSocket(dir.At("t/sock.exe"));
    ASSERT_GE(fd, 0);
    const ToolRun run = RunTool({"--signatures", "t/a.exe", "t", "/dev/null"}, dir.path);
    close(fd);
    EXPECT_EQ(run.out, "t/a.exe: Unknow!\n");
    EXPECT_EQ(run.err,
              "vexa-scan: /dev/null: skipped, a device\n"
              "vexa-scan: t/fifo.exe: skipped, a FIFO\n"
              "vexa-scan: t/sock.exe: skipped, a socket\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(RunTool({"--quiet", "--signatures", "t/a.exe", "t"}, dir.path).err, "");
}

TEST(ScanPosixTest, LinksAreFollowedOnlyWhenAsked) {
    TempDir dir;
    fs::create_directories(dir.At("t/d"));
    dir.Write("t/d/a.exe", "MZ");
    fs::create_symlink("d/a.exe", dir.At("t/link.exe"));
    fs::create_symlink("..", dir.At("t/d/up"));    // a loop through a folder link
    fs::create_symlink("self", dir.At("t/self"));  // a link to itself
    fs::create_symlink("nowhere", dir.At("t/dangling"));
    ExpectToolCases(
        {
            {{"t"},
             0,
             "t/d/a.exe: * Error: file too short to be a valid PE!\n",
             "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n"
             "vexa-scan: t/d/up: skipped, a symbolic link (--follow follows links)\n"
             "vexa-scan: t/dangling: skipped, a symbolic link (--follow follows links)\n"
             "vexa-scan: t/link.exe: skipped, a symbolic link (--follow follows links)\n"
             "vexa-scan: t/self: skipped, a symbolic link (--follow follows links)\n"},
            {{"--follow", "t"},
             1,
             "t/d/a.exe: * Error: file too short to be a valid PE!\n"
             // t/link.exe leads to t/d/a.exe: one file, one record.
             "t/dangling: * Error: File not found! (No such file or directory)\n"
             "t/self: * Error: File not found! (Too many levels of symbolic links)\n",
             "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n"
             "vexa-scan: t/d/up: skipped, a symbolic link loop\n"},
        },
        dir.path);

    // A link named on the command line means its target.
    EXPECT_EQ(RunTool({"--quiet", "t/link.exe"}, dir.path).out,
              "t/link.exe: * Error: file too short to be a valid PE!\n");
}

// A tree deep, wide and of many empty folders, with FIFOs, links and their
// loops throughout: the records and the notes are the same bytes whatever
// the jobs, folders listed ahead of the walk or not; unordered, the same
// records.
TEST(ScanPosixTest, ABigTreeGivesTheSameBytesWhateverTheJobs) {
    TempDir dir;
    dir.Write("VEXA.SIG", ConsoleSignatures());
    const std::string image = ConsoleImage();
    std::size_t files = 0;
    std::string at = "t/deep";
    for (int depth = 0; depth < 150; ++depth) {
        fs::create_directories(dir.At(at + "/empty"));
        dir.Write(at + "/" + std::to_string(depth % 10) + ".exe", depth % 3 == 0 ? image : "MZ");
        ++files;
        if (depth % 10 == 4) {
            ASSERT_EQ(mkfifo(dir.At(at + "/fifo").c_str(), 0600), 0);
        }
        if (depth % 25 == 7) fs::create_symlink("..", dir.At(at + "/up"));
        at += "/d";
    }
    fs::create_directories(dir.At("t/wide"));
    for (int i = 0; i < 5000; ++i) {
        dir.Write("t/wide/" + std::to_string(i * 7919 % 5000) + ".exe", i % 100 == 0 ? image : "MZ");
        ++files;
    }
    fs::create_symlink("0.exe", dir.At("t/wide/link.exe"));
    fs::create_symlink("nowhere", dir.At("t/wide/dangling"));
    fs::create_symlink("../deep/d/d", dir.At("t/wide/into-deep"));
    for (int i = 0; i < 600; ++i)
        fs::create_directories(dir.At("t/empty/" + std::to_string(i % 30) + "/" + std::to_string(i)));
    ASSERT_EQ(mkfifo(dir.At("t/empty/7/fifo").c_str(), 0600), 0);
    for (const char* follow : {"", "--follow"}) {
        SCOPED_TRACE(follow);
        std::vector<std::string> args = {"--signatures", "VEXA.SIG", "t", "missing"};
        if (*follow != '\0') args.push_back(follow);
        std::vector<std::string> one_job = args;
        one_job.insert(one_job.begin(), {"--jobs", "1"});
        const ToolRun reference = RunTool(one_job, dir.path);
        EXPECT_EQ(reference.status, 1);  // the missing path
        const std::size_t records =
            static_cast<std::size_t>(std::count(reference.out.begin(), reference.out.end(), '\n'));
        // The missing path is a record. Followed, the dangling link is one
        // more; the link to a file leads to a file already written, and the
        // link into the deep chain to folders already walked: each file
        // once.
        EXPECT_EQ(records, *follow == '\0' ? files + 1 : files + 1 + 1);
        // The walk meets the deepest FIFO first; past five, the FIFOs are
        // counted on one line.
        std::string deepest = "t/deep", shallowest = "t/deep";
        for (int depth = 0; depth < 144; ++depth) deepest += "/d";
        for (int depth = 0; depth < 4; ++depth) shallowest += "/d";
        EXPECT_NE(reference.err.find(deepest + "/fifo: skipped, a FIFO\n"), std::string::npos);
        EXPECT_EQ(reference.err.find(shallowest + "/fifo: skipped, a FIFO\n"), std::string::npos);
        EXPECT_NE(reference.err.find("vexa-scan: 11 more entries skipped, a FIFO, not shown one by one\n"),
                  std::string::npos)
            << reference.err;
        std::vector<std::string> sorted = JsonLines(reference.out);
        std::sort(sorted.begin(), sorted.end());
        for (const char* jobs : {"2", "3", "15", "64", ""}) {
            SCOPED_TRACE(jobs);
            std::vector<std::string> with_jobs = args;
            if (*jobs != '\0') with_jobs.insert(with_jobs.begin(), {"--jobs", jobs});
            const ToolRun run = RunTool(with_jobs, dir.path);
            EXPECT_EQ(run.out, reference.out);
            EXPECT_EQ(run.err, reference.err);
            EXPECT_EQ(run.status, 1);
            with_jobs.push_back("--unordered");
            std::vector<std::string> loose = JsonLines(RunTool(with_jobs, dir.path).out);
            std::sort(loose.begin(), loose.end());
            EXPECT_EQ(loose, sorted);
        }
    }
}

TEST(ScanPosixTest, UnreadableFilesAndFolders) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    fs::create_directories(dir.At("t/closed"));
    dir.Write("t/closed/inside.exe", "MZ");
    dir.Write("t/locked.exe", ConsoleImage());
    dir.Write("t/open.exe", "MZ");
    chmod(dir.At("t/locked.exe").c_str(), 0);
    chmod(dir.At("t/closed").c_str(), 0);
    const ToolRun run = RunTool({"--quiet", "t"}, dir.path);
    EXPECT_EQ(run.out,
              "t/closed: * Error: unable to read folder! (Permission denied)\n"
              "t/locked.exe: * Error: unable to open file! (Permission denied)\n"
              "t/open.exe: * Error: file too short to be a valid PE!\n");
    EXPECT_EQ(run.status, 1);
    // A file in a folder that may not be searched is refused, not missing.
    const ToolRun inside = RunTool({"--quiet", "t/closed/inside.exe", "t/closed/none.exe"}, dir.path);
    EXPECT_EQ(inside.out,
              "t/closed/inside.exe: * Error: unable to open file! (Permission denied)\n"
              "t/closed/none.exe: * Error: unable to open file! (Permission denied)\n");
    EXPECT_EQ(RunTool({"--quiet", "t/missing.exe"}, dir.path).out,
              "t/missing.exe: * Error: File not found! (No such file or directory)\n");
    const ToolRun json = RunTool({"--quiet", "--json", "t/closed"}, dir.path);
    EXPECT_EQ(json.out,
              "{\"path\":\"t/closed\",\"size\":null,\"status\":\"* Error: unable to read folder!\","
              "\"reason\":\"Permission denied\"}\n");
    EXPECT_EQ(json.status, 1);
    // The summary counts the folder as a folder, not as a file.
    const ToolRun summary = RunTool({"--quiet", "--summary", "t"}, dir.path);
    EXPECT_EQ(summary.err.rfind("vexa-scan: 2 files: 0 named, 0 unknown, 1 not a PE image, 1 unreadable; "
                                "1 folder unreadable; ",
                                0),
              0u)
        << summary.err;
    // --only that leaves out what could not be read says what the status
    // of 1 is for.
    const ToolRun only = RunTool({"--only", "named,unknown,not-pe", "t"}, dir.path);
    EXPECT_EQ(only.out, "t/open.exe: * Error: file too short to be a valid PE!\n");
    EXPECT_EQ(only.err,
              "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n"
              "vexa-scan: 1 file and 1 folder could not be read; --only leaves their records out\n");
    EXPECT_EQ(only.status, 1);
}

// A run whose records go to a file inside the tree it walks leaves that
// file out, with a note, instead of examining it while it grows; the same
// file reached by another name is left out too.
TEST(ScanPosixTest, TheFileTheRecordsAreWrittenToIsLeftOut) {
    TempDir dir;
    fs::create_directories(dir.At("t"));
    dir.Write("t/a.exe", ConsoleImage());
    dir.Write("VEXA.SIG", ConsoleSignatures());
    const auto shell = [&](const std::string& line) {
        const std::string command = "cd '" + dir.path + "' && '" + ToolPath() + "' " + line;
        return std::system(command.c_str());
    };
    ASSERT_EQ(shell("t > t/out.txt 2> err.txt"), 0);
    EXPECT_EQ(dir.Read("t/out.txt"), "t/a.exe: Example Compiler 6\n");
    EXPECT_EQ(dir.Read("err.txt"), "vexa-scan: t/out.txt: skipped, the file the records are written to\n");
    // Another file is examined as any file; the summary counts the output.
    ASSERT_EQ(shell("--summary t/../t > t/again.txt 2> summary.txt"), 0);
    EXPECT_EQ(
        dir.Read("t/again.txt"),
        "t/../t/a.exe: Example Compiler 6\nt/../t/out.txt: * Error: file too short to be a valid PE!\n");
    const std::string summary = dir.Read("summary.txt");
    EXPECT_EQ(
        summary.rfind("vexa-scan: t/../t/again.txt: skipped, the file the records are written to\n"
                      "vexa-scan: 2 files: 1 named, 0 unknown, 1 not a PE image, 0 unreadable; 1 skipped "
                      "(1 output file); ",
                      0),
        0u)
        << summary;
    // Both names of a file with two are left out.
    ASSERT_EQ(link(dir.At("t/out.txt").c_str(), dir.At("t/link.txt").c_str()), 0);
    ASSERT_EQ(shell("--quiet t > t/out.txt"), 0);
    EXPECT_EQ(dir.Read("t/out.txt"),
              "t/a.exe: Example Compiler 6\nt/again.txt: * Error: file is not an EXE!\n");
}

TEST(ScanPosixTest, NamesWithAnyByte) {
    TempDir dir;
    fs::create_directories(dir.At("t"));
    const std::string newline = "new\nline,\"q\".exe";
    const std::string invalid = "bad\xff\xfe.exe";
    const std::string control = std::string("c\x01\x1b", 3);
    dir.Write("t/" + newline, "MZ");
    dir.Write("t/" + invalid, "MZ");
    dir.Write("t/" + control, "MZ");
    const std::string failure = "* Error: file too short to be a valid PE!";
    const ToolRun text = RunTool({"--quiet", "t"}, dir.path);
    EXPECT_EQ(text.out, "t/bad\xff\xfe.exe: " + failure + "\nt/c\\x01\\x1B: " + failure +
                            "\nt/new\\x0Aline,\"q\".exe: " + failure + "\n");
    const ToolRun csv = RunTool({"--quiet", "--csv", "t"}, dir.path);
    EXPECT_EQ(csv.out.substr(csv.out.find('\n') + 1),
              "t/bad\xff\xfe.exe,2," + failure + ",,,,,,,,,,,,,,,\n" + "t/" + control + ",2," + failure +
                  ",,,,,,,,,,,,,,,\n\"t/new\nline,\"\"q\"\".exe\",2," + failure + ",,,,,,,,,,,,,,,\n");
    const ToolRun json = RunTool({"--quiet", "--json", "t"}, dir.path);
    const std::vector<std::string> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 3u);
    const JsonValue bad = ParseJson(lines[0]);
    EXPECT_EQ(bad["path"].text, "t/bad\xef\xbf\xbd\xef\xbf\xbd.exe");
    EXPECT_EQ(bad["path_hex"].text, "742F626164FFFE2E657865");
    const JsonValue controls = ParseJson(lines[1]);
    EXPECT_EQ(controls["path"].text, "t/" + control);
    EXPECT_FALSE(controls.Has("path_hex"));
    EXPECT_EQ(ParseJson(lines[2])["path"].text, "t/" + newline);
}

TEST(ScanPosixTest, AClosedOutputPipeEndsTheRunQuietly) {
    TempDir dir;
    fs::create_directories(dir.At("t"));
    for (int i = 0; i < 3000; ++i) dir.Write("t/" + std::to_string(i) + ".exe", ConsoleImage());
    for (const char* jobs : {"1", "8"}) {
        SCOPED_TRACE(jobs);
        const ToolRun run =
            RunTool({"--quiet", "--json", "--jobs", jobs, "t"}, dir.path, StdoutKind::PipeClosedEarly);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // A full disk is no reader that went away: the records are lost,
        // and the run says so.
        const ToolRun full = RunTool({"--quiet", "--jobs", jobs, "t"}, dir.path, StdoutKind::DevFull);
        EXPECT_EQ(full.signal, 0);
        EXPECT_EQ(full.status, 2);
        EXPECT_EQ(full.err, "vexa-scan: cannot write the output: No space left on device\n");
    }
}

TEST(ScanPosixTest, SixtyFiveThousandSectionsInBoundedMemory) {
    ImageLayout layout;
    layout.NumberOfSections = 65535;
    layout.file_length = 0x80 + 24 + 224 + 40 * 65535 + 100;
    TempDir dir;
    fs::create_directories(dir.At("t"));
    const std::string image = BuildImage(layout);
    for (int i = 0; i < 8; ++i) dir.Write("t/" + std::to_string(i) + ".exe", image);
    const ToolRun run = RunTool({"--quiet", "--json", "--jobs", "8", "t"}, dir.path);
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 8u);
    for (const std::string& line : lines) EXPECT_EQ(ParseJson(line)["sections"].items.size(), 65535u);
#ifndef VEXA_SANITIZED
    EXPECT_GT(run.max_rss_kb, 0);
    EXPECT_LT(run.max_rss_kb, 128 * 1024);
#endif
}

TEST(ScanPosixTest, FilesThatShrinkAndGrowWhileRead) {
    // Images cut to their first 200h bytes and written whole again, over
    // and over, while the scan reads them: every record is whole and tells
    // one of the states its file went through. (Hard links of one file
    // would give one record: a file reached twice is scanned once.)
    TempDir dir;
    fs::create_directories(dir.At("t"));
    const std::string image = ConsoleImage();
    std::vector<int> files;
    for (int i = 0; i < 400; ++i) {
        const std::string path = dir.Write("t/" + std::to_string(i) + ".exe", image);
        files.push_back(open(path.c_str(), O_WRONLY));
    }
    std::atomic<bool> done{false};
    std::thread changer([&] {
        while (!done) {
            for (const int fd : files) {
                if (fd < 0 || ftruncate(fd, 0x200) != 0) return;
                if (pwrite(fd, image.data(), image.size(), 0) != static_cast<ssize_t>(image.size())) return;
            }
        }
    });
    const ToolRun run =
        RunTool({"--quiet", "--json", "--jobs", "8", "--signatures", "t/0.exe", "t"}, dir.path);
    done = true;
    changer.join();
    for (const int fd : files) close(fd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.signal, 0);
    const std::vector<std::string> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 400u);
    for (const std::string& line : lines) {
        const JsonValue record = ParseJson(line);
        ASSERT_EQ(record.kind, JsonValue::Kind::Object) << line;
        EXPECT_EQ(record["status"].text, "ok") << line;  // the PE header lies in the first 200h bytes
        EXPECT_EQ(record["sections"].items.size(), 4u);
        EXPECT_EQ(record["code_dump"].text.size(), 64u);
    }
}

}  // namespace
// Output that cannot be written is told, with the system's reason, and the
// run fails: a pipeline must never keep a cut file and believe it whole.
TEST(ScanPosixTest, OutputThatCannotBeWrittenFailsTheRun) {
    TempDir dir;
    fs::create_directories(dir.At("t"));
    for (int i = 0; i < 50; ++i) dir.Write("t/" + std::to_string(i) + ".exe", ConsoleImage());
    const struct {
        std::vector<std::string> args;
        StdoutKind kind;
        const char* reason;
    } cases[] = {
        {{"--quiet", "--json", "t"}, StdoutKind::DevFull, "No space left on device"},
        {{"--quiet", "--csv", "t"}, StdoutKind::DevFull, "No space left on device"},
        {{"--quiet", "t/0.exe"}, StdoutKind::DevFull, "No space left on device"},
        {{"--quiet", "--json", "t"}, StdoutKind::Closed, "Bad file descriptor"},
        {{"--quiet", "--jobs", "1", "t"}, StdoutKind::Closed, "Bad file descriptor"},
        {{"--help"}, StdoutKind::DevFull, "No space left on device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        const ToolRun run = RunTool(c.args, dir.path, c.kind);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err, std::string("vexa-scan: cannot write the output: ") + c.reason + "\n");
    }
}

// A signature file that the report cannot read as its author meant gets
// one warning; one that cannot be read at all is named with its reason.
TEST(ScanPosixTest, SignatureFilesThatMeanNothingAreTold) {
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    dir.Write("lf.sig", "Console, 55 8B EC\nOther, 33 C0\n");
    dir.Write("bom.sig", "\xEF\xBB\xBF#made in an editor\r\nConsole, 55 8B EC 6A FF 68\r\n");
    const ToolRun lf = RunTool({"--signatures", "lf.sig", "console.exe"}, dir.path);
    EXPECT_EQ(lf.out, "console.exe: Unknow!\n");
    EXPECT_EQ(lf.err,
              "vexa-scan: warning: the signature file lf.sig: its lines end in LF only, but only CR or CR LF "
              "ends a line: the whole file is one line, and every name is Unknow!\n");
    EXPECT_EQ(lf.status, 0);
    dir.Write("empty.sig", "");
    const ToolRun empty = RunTool({"--signatures", "empty.sig", "console.exe"}, dir.path);
    EXPECT_EQ(empty.out, "console.exe: Unknow!\n");
    EXPECT_EQ(empty.err,
              "vexa-scan: warning: the signature file empty.sig: it is empty: every name is Unknow!\n");
    EXPECT_EQ(empty.status, 0);
    const ToolRun bom = RunTool({"--signatures", "bom.sig", "console.exe"}, dir.path);
    EXPECT_EQ(bom.out, "console.exe: Console\n");
    EXPECT_NE(
        bom.err.find("vexa-scan: warning: the signature file bom.sig: it begins with a UTF-8 byte-order "
                     "mark (EF BB BF)"),
        std::string::npos)
        << bom.err;
    EXPECT_EQ(bom.err.find('\n'), bom.err.size() - 1) << bom.err;
    EXPECT_EQ(RunTool({"--quiet", "--signatures", "lf.sig", "console.exe"}, dir.path).err, "");
}

TEST(ScanPosixTest, UnreadableSignatureFileIsNamedWithItsReason) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    dir.Write("VEXA.SIG", "Console, 55 8B EC\r\n");
    chmod(dir.At("VEXA.SIG").c_str(), 0);
    const ToolRun run = RunTool({"console.exe"}, dir.path);
    EXPECT_EQ(run.out, "console.exe: Unknow!\n");
    EXPECT_EQ(
        run.err,
        "vexa-scan: cannot read the signature file VEXA.SIG (Permission denied): every name is Unknow!\n");
    EXPECT_EQ(run.status, 0);
    const ToolRun named = RunTool({"--signatures", "VEXA.SIG", "console.exe"}, dir.path);
    EXPECT_EQ(named.err, "vexa-scan: cannot read the signature file VEXA.SIG: Permission denied\n");
    EXPECT_EQ(named.status, 2);
}

// Notes of one kind past the first few are only counted: in the summary
// when there is one, else on one line at the end.
TEST(ScanPosixTest, RepeatedNotesAreSummedUp) {
    TempDir dir;
    fs::create_directories(dir.At("t"));
    dir.Write("t/a.exe", ConsoleImage());
    for (int i = 0; i < 8; ++i) fs::create_symlink("a.exe", dir.At("t/link" + std::to_string(i)));
    const ToolRun run = RunTool({"t"}, dir.path);
    std::string expected =
        "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n";
    for (int i = 0; i < 5; ++i)
        expected +=
            "vexa-scan: t/link" + std::to_string(i) + ": skipped, a symbolic link (--follow follows links)\n";
    expected +=
        "vexa-scan: 3 more entries skipped, a symbolic link (--follow follows links), not shown one by one\n";
    EXPECT_EQ(run.err, expected);
    EXPECT_EQ(run.out, "t/a.exe: Unknow!\n");
    // Without notes, the summary still counts them.
    const ToolRun summary = RunTool({"--no-notes", "--summary", "t"}, dir.path);
    const std::string counted =
        "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n"
        "vexa-scan: 1 file: 0 named, 1 unknown, 0 not PE images, 0 unreadable; 8 skipped (8 symbolic "
        "links); ";
    EXPECT_EQ(summary.err.substr(0, counted.size()), counted) << summary.err;
}

// The summary counts each kind of entry left out in words that fit the
// count: one FIFO, two FIFOs.
TEST(ScanPosixTest, SummaryCountsInTheRightNumber) {
    TempDir dir;
    fs::create_directories(dir.At("t"));
    dir.Write("t/a.exe", ConsoleImage());
    ASSERT_EQ(mkfifo(dir.At("t/one.fifo").c_str(), 0600), 0);
    fs::create_symlink("a.exe", dir.At("t/link"));
    const std::string one =
        "vexa-scan: 1 file: 0 named, 1 unknown, 0 not PE images, 0 unreadable; 2 skipped (1 FIFO, 1 symbolic "
        "link); ";
    const ToolRun single = RunTool({"--no-notes", "--summary", "t"}, dir.path);
    EXPECT_EQ(single.err.substr(single.err.find('\n') + 1, one.size()), one) << single.err;
    ASSERT_EQ(mkfifo(dir.At("t/two.fifo").c_str(), 0600), 0);
    const std::string two =
        "vexa-scan: 1 file: 0 named, 1 unknown, 0 not PE images, 0 unreadable; 3 skipped (2 FIFOs, 1 "
        "symbolic link); ";
    const ToolRun both = RunTool({"--no-notes", "--summary", "t"}, dir.path);
    EXPECT_EQ(both.err.substr(both.err.find('\n') + 1, two.size()), two) << both.err;
}

// A list of NUL-separated paths carries names that hold a line end.
TEST(ScanPosixTest, NulSeparatedListsCarryAnyName) {
    TempDir dir;
    dir.Write("two\nlines.exe", ConsoleImage());
    dir.Write("plain.exe", "MZ");
    dir.Write("list", std::string("two\nlines.exe\0plain.exe\0", 25));
    const ToolRun run = RunTool({"--quiet", "-0", "--from-list", "list", "--json"}, dir.path);
    const std::vector<std::string> lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(ParseJson(lines[0])["path"].text, "plain.exe");
    EXPECT_EQ(ParseJson(lines[1])["path"].text, "two\nlines.exe");
}

// The signature file may be a FIFO (a process substitution): read once.
TEST(ScanPosixTest, SignaturesFromAFifo) {
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    ASSERT_EQ(mkfifo(dir.At("sigs").c_str(), 0600), 0);
    std::thread writer([&] {
        const int fd = open(dir.At("sigs").c_str(), O_WRONLY);
        const std::string text = "Console, 55 8B EC 6A FF 68\r\n";
        if (fd >= 0) {
            (void)write(fd, text.data(), text.size());
            close(fd);
        }
    });
    const ToolRun run = RunTool({"--signatures", "sigs", "console.exe", "console.exe"}, dir.path);
    writer.join();
    EXPECT_EQ(run.out, "console.exe: Console\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

// A list of 100,000 paths, none of them there: one record each, in order.
TEST(ScanPosixTest, AHundredThousandListedPaths) {
    TempDir dir;
    std::string list;
    for (int i = 0; i < 100000; ++i) list += "missing/" + std::to_string(100000 + i) + "\n";
    dir.Write("list", list);
    const ToolRun run = RunTool({"--quiet", "--from-list", "list"}, dir.path);
    EXPECT_EQ(run.status, 1);
    std::size_t lines = 0;
    for (const char ch : run.out) lines += ch == '\n' ? 1 : 0;
    EXPECT_EQ(lines, 100000u);
    EXPECT_EQ(run.out.rfind("missing/100000: * Error: File not found! (No such file or directory)\n", 0), 0u);
}

// A slow reader on a pipe that the caller left non-blocking: the scanner
// waits for it, as vexa does, instead of failing with EAGAIN.
TEST(ScanPosixTest, NonBlockingStandardOutputGetsEveryRecord) {
    TempDir dir;
    std::string list;
    for (int i = 0; i < 5000; ++i) list += "missing/" + std::to_string(10000 + i) + "\n";
    dir.Write("list", list);
    const ToolRun whole = RunTool({"--quiet", "--from-list", "list"}, dir.path);
    ASSERT_GT(whole.out.size(), 5000u * 60);
    const std::string command =
        "cd '" + dir.path +
        "' && /usr/bin/python3 -c \"import os, fcntl, sys; "
        "fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK); "
        "os.execv(sys.argv[1], sys.argv[1:])\" '" +
        ToolPath() + "' --quiet --from-list list 2> err.txt | (sleep 0.3; cat) > out.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(dir.Read("out.txt"), whole.out);
    EXPECT_EQ(dir.Read("err.txt"), "");
}

}  // namespace vexa_test
