// Inputs built to break tools: huge and sparse files, odd file kinds,
// broken output streams and pathological signature files. Every case has
// its expected bytes and exit status, and stays within bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "unix_socket.h"

namespace vexa_test {
namespace {

constexpr long kMemoryLimitKb = 16 * 1024;

void ExpectBoundedMemory(const ToolRun& run) {
#ifndef VEXA_SANITIZED
    EXPECT_GT(run.max_rss_kb, 0);
    EXPECT_LT(run.max_rss_kb, kMemoryLimitKb);
#else
    (void)run;  // sanitizer shadow memory says nothing about the tool's own use
#endif
}

TEST(HostileTest, ImageThatIsASocket) {
    TempDir dir;
    const int fd = BoundUnixSocket(dir.At("sock.exe"));
    ASSERT_GE(fd, 0);
    const ToolRun run = RunTool({"sock.exe"}, dir.path);
    close(fd);
    EXPECT_EQ(run.out, FailureOutput("* Error: unable to open file!"));
    EXPECT_EQ(run.status, 1);
}

TEST(HostileTest, SparseImageOfFiveGigabytes) {
    const std::int64_t five_gb = 5LL << 30;
    struct Row {
        const char* what;
        std::uint32_t raw;
        std::string dump_start;
    };
    const Row rows[] = {
        // Entry point 1000h maps to 1-based position raw + 1.
        {"mapped just below 2 GB", 0x7FFFFFDE, "Code dump      : C0 DE C0 DE "},
        {"mapped above 2 GB: refused as negative", 0x90000000u, "Code dump      : AA BB CC DD "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ImageLayout layout;
        layout.sections = {{".text", 0x1000, 0x1000, 0x1000, row.raw}};
        layout.patches = {{0x80 + 24 + 224 + 40, HexBytes("AA BB CC DD")}};
        layout.file_length = 0x400;  // the rest of the file stays sparse
        TempDir dir;
        ASSERT_TRUE(WriteSparse(dir.At("big.exe"), BuildImage(layout), five_gb,
                                {{0x7FFFFFDE, HexBytes("C0 DE C0 DE")}}));
        const ToolRun run = RunTool({"big.exe"}, dir.path);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(EntryPointTail(run.out).substr(0, 24 + row.dump_start.size()),
                  "Entry Point RVA: 1000h\r\n" + row.dump_start);
        ExpectBoundedMemory(run);
    }
}

TEST(HostileTest, HeaderNearTheTopOfTheSignedRange) {
    // e_lfanew 7FFFFF00h in a sparse file just long enough for the record.
    // The record is built at an ordinary place and moved there.
    ImageLayout layout;
    layout.AddressOfEntryPoint = 0;
    const std::string image = BuildImage(layout);
    const std::string record = image.substr(0x80, 248);
    std::string head = image.substr(0, 64);
    StoreU32(head, 60, 0x7FFFFF00);
    TempDir dir;
    ASSERT_TRUE(WriteSparse(dir.At("far.exe"), head, 0x7FFFFF00LL + 249, {{0x7FFFFF00LL, record}}));
    const ToolRun run = RunTool({"far.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("Binary type: Win32 Console - Target machine: Intel 386\r\n"), std::string::npos);
    ExpectBoundedMemory(run);
    // One byte shorter and the record no longer has its byte past the end.
    ASSERT_TRUE(WriteSparse(dir.At("short.exe"), head, 0x7FFFFF00LL + 248, {{0x7FFFFF00LL, record}}));
    EXPECT_EQ(RunTool({"short.exe"}, dir.path).out, FailureOutput("* Error: file is not a PE!"));
    // e_lfanew 7FFFFFFFh can never fit in a file of ordinary length.
    StoreU32(head, 60, 0x7FFFFFFF);
    dir.Write("top.exe", head + std::string(4096, '\0'));
    EXPECT_EQ(RunTool({"top.exe"}, dir.path).out, FailureOutput("* Error: file is not a PE!"));
}

TEST(HostileTest, SixtyFiveThousandSections) {
    ImageLayout layout;
    layout.NumberOfSections = 65535;
    layout.AddressOfEntryPoint = 0x10;
    layout.file_length = 0x80 + 24 + 224 + 40 * 65535 + 100;
    std::string image = BuildImage(layout);
    const std::int64_t table = 0x80 + 24 + 224;
    for (std::int64_t i = 0; i < 65535; ++i) {
        StoreU32(image, table + 40 * i + 12, static_cast<std::uint32_t>(0x1000 * (i + 1)));
        StoreU32(image, table + 40 * i + 8, 0x2000);  // each overlaps the next by 1000h
    }
    TempDir dir;
    dir.Write("many.exe", image);
    const ToolRun run = RunTool({"many.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    const std::string warning = "* Virtual address overlap with previous section by 4096 bytes!\r\n";
    std::size_t warnings = 0;
    for (std::size_t at = run.out.find(warning); at != std::string::npos; at = run.out.find(warning, at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 65534u);
    EXPECT_NE(run.out.find(std::string(8, '\0') + "  FFFF000h    2000h         0h       0h\r\n"),
              std::string::npos);
    EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Unknow!");
    ExpectBoundedMemory(run);
}

TEST(HostileTest, SectionTableRunningPastTheEnd) {
    ImageLayout layout;
    layout.NumberOfSections = 3;
    layout.sections = {{".text", 0x100, 0x1000, 0x200, 0x400}};
    layout.file_length = 0x80 + 24 + 224 + 40 + 20;  // ends inside the second entry
    TempDir dir;
    dir.Write("cut.exe", BuildImage(layout));
    const ToolRun run = RunTool({"cut.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    const std::string zero_row = std::string(8, '\0') + "        0h       0h         0h       0h\r\n";
    EXPECT_NE(run.out.find(std::string(".text\0\0\0", 8) + "     1000h     100h       400h     200h\r\n" +
                           zero_row +
                           "* Virtual address overlap with previous section by 4352 bytes!\r\n"
                           "* Real address overlap with previous section by 1536 bytes!\r\n" +
                           zero_row + "\r\n"),
              std::string::npos);
}

TEST(HostileTest, BrokenStandardOutput) {
    ImageLayout layout;
    layout.NumberOfSections = 65535;  // megabytes of report, to outlast a short reader
    layout.file_length = 0x80 + 24 + 224 + 40 * 65535;
    TempDir dir;
    dir.Write("many.exe", BuildImage(layout));
    dir.Write("small.exe", ConsoleImage());
    // A report that cannot be written is a failed run, told in one line
    // with the system's reason; a reader that went away is no failure.
    struct Case {
        StdoutKind kind;
        const char* said;
    };
    for (const Case& c :
         {Case{StdoutKind::Closed, "vexa: cannot write the output: Bad file descriptor\n"},
          Case{StdoutKind::DevFull, "vexa: cannot write the output: No space left on device\n"},
          Case{StdoutKind::PipeClosedEarly, ""}}) {
        const bool lost = c.said[0] != '\0';
        for (const char* name : {"many.exe", "small.exe"}) {
            SCOPED_TRACE(name);
            const ToolRun run = RunTool({name}, dir.path, c.kind);
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.status, lost ? 1 : 0);
            EXPECT_EQ(run.err, c.said);
        }
        // A failure keeps its status, and the lost message is told.
        for (const std::vector<std::string>& args : {std::vector<std::string>{"missing.exe"}, {}}) {
            const ToolRun run = RunTool(args, dir.path, c.kind);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.err, c.said);
        }
    }
}

TEST(HostileTest, NonBlockingStandardOutputGetsTheWholeReport) {
    // A slow reader on a pipe that the caller left non-blocking: the tool
    // waits instead of dropping the rest of a report of megabytes.
    ImageLayout layout;
    layout.NumberOfSections = 20000;
    layout.file_length = 0x80 + 24 + 224 + 40 * 20000;
    TempDir dir;
    dir.Write("many.exe", BuildImage(layout));
    const std::size_t whole = RunTool({"many.exe"}, dir.path).out.size();
    const std::string command =
        "cd '" + dir.path +
        "' && /usr/bin/python3 -c \"import os, fcntl, sys; "
        "fcntl.fcntl(1, fcntl.F_SETFL, fcntl.fcntl(1, fcntl.F_GETFL) | os.O_NONBLOCK); "
        "os.execv(sys.argv[1], sys.argv[1:])\" '" +
        ToolPath() + "' many.exe | (sleep 0.3; cat) | wc -c > count.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::FILE* file = std::fopen(dir.At("count.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    unsigned long count = 0;
    ASSERT_EQ(std::fscanf(file, "%lu", &count), 1);
    std::fclose(file);
    EXPECT_GT(whole, 20000u * 49);
    EXPECT_EQ(count, whole);
}

// Writes a signature file of about `size` bytes: lines that fail at their
// first byte, then the one line that matches.
void WriteLargeSignatureFile(const std::string& path, std::int64_t size, const std::string& last) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string block;
    for (int i = 0; block.size() < (1u << 20); ++i) {
        block += "Packer " + std::to_string(i % 1000) + ".x, E9 ?? ?? ?? ?? 60 BE 00 10 40 00 8D BE\r\n";
    }
    for (std::int64_t written = 0; written < size; written += static_cast<std::int64_t>(block.size())) {
        std::fwrite(block.data(), 1, block.size(), file);
    }
    std::fwrite(last.data(), 1, last.size(), file);
    std::fclose(file);
}

TEST(HostileTest, SignatureFileOfOneGigabyte) {
    TempDir dir;
    dir.Write("console.exe", ConsoleImage());
    WriteLargeSignatureFile(dir.At("VEXA.SIG"), 1LL << 30, "Found At The End, 55 8B EC\r\n");
    const ToolRun run = RunTool({"console.exe"}, dir.path);
    EXPECT_EQ(LastLine(run.out), "Comp/Enc/Pack  : Found At The End");
    EXPECT_EQ(run.status, 0);
    ExpectBoundedMemory(run);
}

TEST(HostileTest, PathologicalSignatureLines) {
    const std::string match_tokens = "55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1";
    std::string long_line = "Long Line, " + match_tokens;
    while (long_line.size() < 100u << 20) long_line += " ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??";
    // Wildcards up to position 32; byte tokens past it are only counted.
    std::string many = "Many, " + match_tokens;
    for (int i = 17; i < 32; ++i) many += " ??";
    for (int i = 0; i < 100000; ++i) many += " 00";
    std::string long_name(100u << 20, 'N');
    struct Row {
        const char* what;
        std::string file;
        std::string last;
    };
    const Row rows[] = {
        {"a line of 100 MB", "Short, 55 8B\r\n" + long_line + "\r\n", "Comp/Enc/Pack  : Long Line"},
        {"a line of 100,000 tokens", "Short, 55 8B\r\n" + many + "\r\n", "Comp/Enc/Pack  : Many"},
        {"a name of 100 MB", long_name + ", 55 8B\r\n", "Comp/Enc/Pack  : " + long_name},
        {"1Ah in the middle", "A, 55\r\nB, 55 8B\x1A EC\r\nC, 55 8B EC\r\n", "Comp/Enc/Pack  : B"},
        {"NUL bytes only", std::string(1 << 20, '\0'), "Comp/Enc/Pack  : Unknow!"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        dir.Write("console.exe", ConsoleImage());
        dir.Write("VEXA.SIG", row.file);
        const ToolRun run = RunTool({"console.exe"}, dir.path);
        EXPECT_TRUE(LastLine(run.out) == row.last);
        EXPECT_EQ(run.status, 0);
        ExpectBoundedMemory(run);
    }
}

TEST(HostileTest, LongAndStrangeImageNames) {
    TempDir dir;
    // 4,096 bytes in one component: the system refuses it, so it is not there.
    const ToolRun one = RunTool({std::string(4096, 'a')}, dir.path);
    EXPECT_EQ(one.out, FailureOutput("* Error: File not found!"));
    // 4,096 bytes over many directories that exist.
    std::string path;
    while (path.size() + 201 < 4096 - 20) {
        path += std::string(200, 'd') + "/";
        std::filesystem::create_directory(dir.At(path));
    }
    path += std::string(4096 - 8 - path.size(), 'f') + ".exe";
    path.resize(4092);
    path += ".exe";
    ASSERT_EQ(path.size(), 4096u);
    const ToolRun deep = RunTool({path}, dir.path);
    EXPECT_EQ(deep.out, FailureOutput("* Error: File not found!"));
    EXPECT_EQ(deep.status, 1);
}

}  // namespace
}  // namespace vexa_test
