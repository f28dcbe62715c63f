// vexa-scan run whole: exact output bytes and exit status of each format,
// the options, the order of the records, and bad usage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "e2e_images.h"
#include "json_value.h"
#include "option_docs.h"
#include "platform/tool_io.h"
#include "run_tool.h"
#include "scan/scan_run.h"
#include "temp_dir.h"
#include "tool_cases.h"

namespace vexa_test {
namespace {

namespace fs = std::filesystem;

// The console image's JSON fields after its size, up to its signature:
// "status" and "verdict" ("named", or "unknown" without a line for it).
std::string ConsoleJson(const char* verdict = "named");

const char kConsoleDetails[] =
    "\"machine\":332,\"machine_name\":\"Intel 386\",\"subsystem\":3,"
    "\"binary_type\":\"Win32 Console\",\"magic\":267,\"section_alignment\":4096,\"file_alignment\":512,"
    "\"base_of_code\":4096,\"directories\":[{\"index\":1,\"name\":\"Import Table\",\"size\":80},"
    "{\"index\":2,\"name\":\"Resource Table\",\"size\":1128},{\"index\":5,\"name\":\"Base Reloc. Table\","
    "\"size\":196},{\"index\":12,\"name\":\"Import Address Table\",\"size\":152}],\"dotnet\":false,"
    "\"sections\":[{\"name\":\".text\",\"virtual_address\":4096,\"virtual_size\":6716,\"raw_offset\":1024,"
    "\"raw_size\":7168},{\"name\":\".rdata\",\"virtual_address\":12288,\"virtual_size\":1520,\"raw_offset\":"
    "8192,"
    "\"raw_size\":1536},{\"name\":\".data\",\"virtual_address\":16384,\"virtual_size\":760,\"raw_offset\":"
    "9728,"
    "\"raw_size\":1024},{\"name\":\".bss\",\"virtual_address\":20480,\"virtual_size\":384,\"raw_offset\":0,"
    "\"raw_size\":0}],\"overlaps\":[{\"section\":3,\"kind\":\"real\",\"bytes\":10752}],\"entry_rva\":4672,"
    "\"code_dump\":\"558BEC6AFF6800204000681012400064A1000000005064892500000000"
    "83EC58\",";

std::string ConsoleJson(const char* verdict) {
    return std::string("\"status\":\"ok\",\"verdict\":\"") + verdict + "\"," + kConsoleDetails;
}

const char kConsoleCsv[] =
    "ok,,332,Intel 386,3,Win32 Console,267,4096,512,4096,4,1,false,4672,"
    "558BEC6AFF6800204000681012400064A1000000005064892500000000"
    "83EC58,";

const char kCsvHeader[] =
    "path,size,status,reason,machine,machine_name,subsystem,binary_type,magic,section_alignment,"
    "file_alignment,base_of_code,sections,overlaps,dotnet,entry_rva,code_dump,signature,verdict\n";

// A tree of a console image, a file that is no PE image and a nested one.
void WriteTree(const TempDir& dir) {
    fs::create_directories(dir.At("tree/sub"));
    dir.Write("tree/console.exe", ConsoleImage());
    dir.Write("tree/notes.txt", "hello");
    dir.Write("tree/sub/copy.exe", ConsoleImage());
    dir.Write("VEXA.SIG", ConsoleSignatures());
}

TEST(ScanEndToEndTest, EachFormatOfATree) {
    TempDir dir;
    WriteTree(dir);
    const std::string size = std::to_string(ConsoleImage().size());
    const struct {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{"tree"},
         "tree/console.exe: Example Compiler 6\n"
         "tree/notes.txt: * Error: file too short to be a valid PE!\n"
         "tree/sub/copy.exe: Example Compiler 6\n"},
        {{"--json", "tree"},
         "{\"path\":\"tree/console.exe\",\"size\":" + size + "," + ConsoleJson() +
             "\"signature\":\"Example Compiler 6\"}\n"
             "{\"path\":\"tree/notes.txt\",\"size\":5,\"status\":\"* Error: file too short to be a valid "
             "PE!\",\"verdict\":\"not-pe\"}\n"
             "{\"path\":\"tree/sub/copy.exe\",\"size\":" +
             size + "," + ConsoleJson() + "\"signature\":\"Example Compiler 6\"}\n"},
        {{"--csv", "tree"},
         std::string(kCsvHeader) + "tree/console.exe," + size + "," + kConsoleCsv +
             "Example Compiler 6,named\n" +
             "tree/notes.txt,5,* Error: file too short to be a valid PE!,,,,,,,,,,,,,,,,not-pe\n" +
             "tree/sub/copy.exe," + size + "," + kConsoleCsv + "Example Compiler 6,named\n"},
        // Without a signature line that matches: null, an empty field, Unknow!.
        {{"--json", "--signatures", "tree/notes.txt", "tree/console.exe"},
         "{\"path\":\"tree/console.exe\",\"size\":" + size + "," + ConsoleJson("unknown") +
             "\"signature\":null}\n"},
        {{"--csv", "--signatures=tree/notes.txt", "tree/console.exe"},
         std::string(kCsvHeader) + "tree/console.exe," + size + "," + kConsoleCsv + ",unknown\n"},
        {{"--signatures", "tree/notes.txt", "tree/console.exe"}, "tree/console.exe: Unknow!\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[0]);
        for (const char* jobs : {"1", "4"}) {
            std::vector<std::string> args = {"--jobs", jobs};
            args.insert(args.end(), row.args.begin(), row.args.end());
            const ToolRun run = RunTool(args, dir.path);
            EXPECT_EQ(run.out, row.out);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(run.status, 0);
        }
    }
}

TEST(ScanEndToEndTest, RecordsComeInSortedPathOrderWhateverTheJobs) {
    TempDir dir;
    // Names whose order the system's listing does not give.
    const char* names[] = {"b.exe", "a.exe", "Z.exe", "a-b/x.exe", "a/z.exe", "a/b/y.exe", "c/.hidden", "_"};
    for (const char* name : names) {
        fs::create_directories(fs::path(dir.At("t")) / fs::path(name).parent_path());
        dir.Write(std::string("t/") + name, "MZ");
    }
    const std::string expected =
        "t/Z.exe\nt/_\nt/a/b/y.exe\nt/a/z.exe\nt/a-b/x.exe\nt/a.exe\nt/b.exe\nt/c/.hidden\n";
    for (const char* jobs : {"1", "3", "16"}) {
        SCOPED_TRACE(jobs);
        const ToolRun run = RunTool({"--jobs", jobs, "--quiet", "t"}, dir.path);
        std::string paths;
        for (std::size_t at = 0; at < run.out.size();) {
            const std::size_t colon = run.out.find(": ", at);
            const std::size_t end = run.out.find('\n', at);
            paths += run.out.substr(at, colon - at) + "\n";
            at = end + 1;
        }
        EXPECT_EQ(paths, expected);
        EXPECT_EQ(run.status, 0);
        // Unordered: the same records, in any order.
        const ToolRun loose = RunTool({"--jobs", jobs, "--unordered", "--quiet", "t"}, dir.path);
        std::vector<std::string> a = JsonLines(run.out), b = JsonLines(loose.out);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }
    // Paths given on the command line are sorted too.
    const ToolRun given = RunTool({"--quiet", "t/b.exe", "t/Z.exe", "t/a"}, dir.path);
    EXPECT_EQ(given.out,
              "t/Z.exe: * Error: file too short to be a valid PE!\n"
              "t/a/b/y.exe: * Error: file too short to be a valid PE!\n"
              "t/a/z.exe: * Error: file too short to be a valid PE!\n"
              "t/b.exe: * Error: file too short to be a valid PE!\n");
}

TEST(ScanEndToEndTest, MissingPathsGiveARecordAndStatusOne) {
    TempDir dir;
    WriteTree(dir);
    const ToolRun run = RunTool({"--quiet", "missing.exe", "tree/console.exe"}, dir.path);
    // The reason is the system's own text.
    const std::size_t open = run.out.find('(');
    const std::size_t close = run.out.find(")\n");
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(close, std::string::npos);
    const std::string reason = run.out.substr(open + 1, close - open - 1);
#ifdef _WIN32
    EXPECT_FALSE(reason.empty());
#else
    EXPECT_EQ(reason, std::strerror(ENOENT));
#endif
    EXPECT_EQ(run.out, "missing.exe: * Error: File not found! (" + reason +
                           ")\n"
                           "tree/console.exe: Example Compiler 6\n");
    EXPECT_EQ(run.status, 1);
    const ToolRun json = RunTool({"--json", "missing.exe"}, dir.path);
    EXPECT_EQ(json.out,
              "{\"path\":\"missing.exe\",\"size\":null,\"status\":\"* Error: File not found!\","
              "\"reason\":\"" +
                  reason + "\",\"verdict\":\"unreadable\"}\n");
    EXPECT_EQ(json.status, 1);
}

TEST(ScanEndToEndTest, SignatureFileChoice) {
    TempDir dir;
    WriteTree(dir);
    dir.Write("other.sig", "Other, 55 8B EC 6A FF 68 00 20 40 00 68 10 12 40 00 64 A1 00\r\n");
    // VEXA.SIG here by default; --signatures names another.
    EXPECT_EQ(RunTool({"tree/console.exe"}, dir.path).out, "tree/console.exe: Example Compiler 6\n");
    EXPECT_EQ(RunTool({"--signatures", "other.sig", "tree/console.exe"}, dir.path).out,
              "tree/console.exe: Other\n");
    // No VEXA.SIG here: a note, then the names of a run without signatures.
    const ToolRun none = RunTool({"console.exe"}, dir.At("tree"));
    EXPECT_EQ(none.out, "console.exe: Unknow!\n");
    EXPECT_EQ(none.err, "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n");
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(RunTool({"--quiet", "console.exe"}, dir.At("tree")).err, "");
}

TEST(ScanEndToEndTest, BadUsage) {
    TempDir dir;
    WriteTree(dir);
    const struct {
        std::vector<std::string> args;
        std::string err;
    } rows[] = {
        {{}, "no PATH given"},
        {{"--jobs", "0", "tree"}, "--jobs needs a number from 1 to 999999"},
        {{"--jobs", "two", "tree"}, "--jobs needs a number from 1 to 999999"},
        {{"--jobs"}, "--jobs needs N"},
        {{"--json", "--csv", "tree"}, "--json and --csv exclude each other"},
        {{"--signatures=", "tree"}, "--signatures needs a file name"},
        {{"--colour", "tree"}, "unknown option \"--colour\""},
        {{"--quiet=yes", "tree"}, "--quiet takes no value"},
        {{"-j", "0", "tree"}, "--jobs needs a number from 1 to 999999"},
        {{"-jfour", "tree"}, "--jobs needs a number from 1 to 999999"},
        {{"-j"}, "--jobs needs N"},
        // A missing value is named as --help names it.
        {{"tree", "--signatures"}, "--signatures needs FILE"},
        {{"tree", "--only"}, "--only needs VERDICTS"},
        {{"tree", "--exclude"}, "--exclude needs PATTERN"},
        // Standard input is read once.
        {{"--signatures", "-", "--from-list", "-"},
         "--signatures - and --from-list - would both read standard input"},
        {{"--from-list=-", "--from-list", "-"}, "--from-list - is given twice: standard input is read once"},
        {{"-0", "tree"}, "--null tells how the paths of a list end: it needs --from-list"},
        {{"--null", "tree"}, "--null tells how the paths of a list end: it needs --from-list"},
        // A pattern that is not sound.
        {{"--include", "[", "tree"}, "--include \"[\": a class opened by [ is never closed"},
        {{"--exclude", "sub/[a-", "tree"}, "--exclude \"sub/[a-\": a class opened by [ is never closed"},
        {{"--include", "*.exe\\", "tree"}, "--include \"*.exe\\\\\": it ends in a lone \\"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.err);
        const ToolRun run = RunTool(row.args, dir.path);
        EXPECT_EQ(run.out, "");
        // One line that names the fault, not the whole help.
        EXPECT_EQ(run.err, "vexa-scan: " + row.err + "; see vexa-scan --help\n");
        EXPECT_EQ(run.status, 2);
    }
    const ToolRun unreadable = RunTool({"--signatures", "no-such.sig", "tree"}, dir.path);
    EXPECT_EQ(unreadable.out, "");
    EXPECT_EQ(
        unreadable.err,
        SystemText("vexa-scan: cannot read the signature file no-such.sig: No such file or directory\n"));
    EXPECT_EQ(unreadable.status, 2);
    // A folder is named as the other programs name it.
    const ToolRun folder = RunTool({"--signatures", "tree", "tree"}, dir.path);
    EXPECT_EQ(folder.out, "");
    EXPECT_EQ(folder.err, "vexa-scan: cannot read the signature file tree: Is a directory\n");
    EXPECT_EQ(folder.status, 2);
    // "--" ends the options: a file may be named like one.
    dir.Write("--json", "MZ");
    EXPECT_EQ(RunTool({"--quiet", "--", "--json"}, dir.path).out,
              "--json: * Error: file too short to be a valid PE!\n");
    const ToolRun version = RunTool({"--version"}, dir.path);
    EXPECT_EQ(version.out, "vexa-scan " VEXA_RELEASE "\n");
    EXPECT_EQ(version.status, 0);
}

}  // namespace
// Threads that the system will not start mean fewer workers, down to none
// at all: the same records in the same order and the same status, never an
// abort. The platform's seam makes the starts fail.
TEST(ScanEndToEndTest, ThreadsThatCannotStartMeanFewerWorkers) {
    TempDir dir;
    WriteTree(dir);
    fs::create_directories(dir.At("tree/many"));
    for (int i = 0; i < 40; ++i) dir.Write("tree/many/" + std::to_string(i) + ".exe", ConsoleImage());
    vexa::ScanOptions options;
    options.format = vexa::ScanFormat::Json;
    options.signatures = dir.At("VEXA.SIG");
    options.jobs = 4;
    options.quiet = true;
    options.paths = {dir.At("tree"), dir.At("missing")};
    std::string expected;
    int expected_status = -1;
    // 0: every start succeeds; 1: not even the walk's thread starts; 2: the
    // walk's thread but no lister of folders and no worker; on from 3, the
    // listers and workers that start first, as folders and files are found.
    for (const std::int64_t failing : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        SCOPED_TRACE(failing);
        vexa::FailThreadStartsFrom(failing);
        std::string records;
        vexa::ToolOutput out;
        out.program = "vexa-scan";
        out.capture = &records;
        const int status = vexa::RunScan(options, out);
        vexa::FailThreadStartsFrom(0);
        if (failing == 0) {
            expected = records;
            expected_status = status;
            EXPECT_EQ(JsonLines(records).size(), 44u);
            EXPECT_EQ(status, 1);  // the missing path
            continue;
        }
        EXPECT_EQ(records, expected);
        EXPECT_EQ(status, expected_status);
    }
}

// More jobs than files, or than the most that helps, start no more threads
// than there are files to examine.
TEST(ScanEndToEndTest, JobsAreCappedByTheFilesFound) {
    TempDir dir;
    WriteTree(dir);
    const ToolRun run = RunTool({"--quiet", "--jobs", "999999", "tree/console.exe"}, dir.path);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "tree/console.exe: Example Compiler 6\n");
    EXPECT_EQ(run.err, "");
}

// The run of `args` with --quiet, with one job and with three: the records
// `out`, nothing on standard error and `status`, whatever the jobs.
void ExpectQuietRunWithJobs(const std::vector<std::string>& args, const std::string& cwd,
                            const std::string& out, int status) {
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        std::vector<std::string> run_args = {"--quiet", "--jobs", jobs};
        run_args.insert(run_args.end(), args.begin(), args.end());
        const ToolRun run = RunTool(run_args, cwd);
        EXPECT_EQ(run.out, out);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.status, status);
    }
}

// A triage run: paths from lists, only the records wanted, one record a
// file however often it is reached, and why each name.
TEST(ScanEndToEndTest, TriageSelectionListsAndExplanations) {
    TempDir dir;
    WriteTree(dir);
    dir.Write("list.txt", "tree/sub\r\n\r\ntree/console.exe");  // an empty line, no final line end
    dir.Write("null.txt", std::string("tree/console.exe\0\0tree/notes.txt\0", 34));
    // A line of a list that holds a NUL byte names no file, not the folder
    // before it.
    dir.Write("zero-byte.txt", std::string("tree\0sub\n", 9));
    const std::string console = "tree/console.exe: Example Compiler 6\n";
    const std::string notes = "tree/notes.txt: * Error: file too short to be a valid PE!\n";
    const std::string copy = "tree/sub/copy.exe: Example Compiler 6\n";
    const std::string why = " (line 2, score 17; next line 4, score 5: Example Compiler 5)";
    const std::string size = std::to_string(ConsoleImage().size());
    const std::string explained_json =
        "{\"path\":\"tree/console.exe\",\"size\":" + size + "," + ConsoleJson() +
        "\"signature\":\"Example Compiler 6\",\"explain\":{\"line\":2,\"score\":17,"
        "\"next\":{\"line\":4,\"score\":5,\"signature\":\"Example Compiler 5\"}}}\n";
    const std::string explained_csv = std::string(kCsvHeader, sizeof kCsvHeader - 2) +
                                      ",signature_line,signature_score,next_line,next_score,next_signature\n"
                                      "tree/console.exe," +
                                      size + "," + kConsoleCsv +
                                      "Example Compiler 6,named,2,17,4,5,Example Compiler 5\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
        int status;
    } rows[] = {
        {{"--only", "not-pe", "tree"}, notes, 0},
        {{"--only", "named,unreadable", "tree", "missing"},
         "missing: * Error: File not found! (" + SystemText("No such file or directory") + ")\n" + console +
             copy,
         1},
        {{"--only", "unknown", "tree"}, "", 0},
        {{"--include", "*.exe", "tree"}, console + copy, 0},
        {{"--include=*.txt", "--include", "copy.*", "tree"}, notes + copy, 0},
        {{"--exclude", "sub", "tree"}, console + notes, 0},
        {{"--exclude", "*.exe", "--exclude", "*.txt", "tree"}, "", 0},
        // One record a file: named again, through its folder, with doubled
        // separators.
        {{"tree", "tree/", "tree//", "tree/console.exe", "tree/sub"}, console + notes + copy, 0},
        {{"tree//sub"}, copy, 0},
        {{"./tree", "tree/sub/../console.exe", "tree"},
         "./tree/console.exe: Example Compiler 6\n./tree/notes.txt: "
         "* Error: file too short to be a valid PE!\n./tree/sub/copy.exe: "
         "Example Compiler 6\n",
         0},
        // With patterns, a file named inside a folder named keeps its place
        // and the walk of the folder leaves it out as seen.
        {{"--include", "*.exe", "tree", "tree/console.exe"}, console + copy, 0},
        {{"--from-list", "list.txt", "tree/notes.txt"}, console + notes + copy, 0},
        {{"--from-list", "list.txt", "--from-list", "-", "tree/console.exe"}, console + copy, 0},
        {{"-0", "--from-list", "null.txt"}, console + notes, 0},
        {{"--from-list", "zero-byte.txt"},
         "tree\\x00sub: * Error: File not found! (" + SystemText("No such file or directory") + ")\n",
         1},
        {{"--explain", "tree/console.exe", "tree/notes.txt"},
         "tree/console.exe: Example Compiler 6" + why + "\n" + notes,
         0},
        {{"--explain", "--json", "tree/console.exe"}, explained_json, 0},
        {{"--explain", "--csv", "tree/console.exe"}, explained_csv, 0},
        // A name that no line gives has nothing to explain.
        {{"--explain", "--signatures", "tree/notes.txt", "tree/console.exe"},
         "tree/console.exe: Unknow!\n",
         0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(vexa_test::ShownArgs(row.args));
        ExpectQuietRunWithJobs(row.args, dir.path, row.out, row.status);
    }
    const ToolRun no_list = RunTool({"--from-list", "none.txt", "tree"}, dir.path);
    EXPECT_EQ(no_list.out, "");
    EXPECT_EQ(no_list.err,
              SystemText("vexa-scan: cannot read the list none.txt: No such file or directory\n"));
    EXPECT_EQ(no_list.status, 2);
    EXPECT_EQ(
        RunTool({"--only", "good", "tree"}, dir.path).err,
        "vexa-scan: --only takes named, unknown, not-pe and unreadable, joined by commas; see vexa-scan "
        "--help\n");
}

// The hash of every file read, in each format: the SHA-256 of the whole
// file, as sha256sum gives it.
// "dotnet" says whether the image has a CLR runtime header by its own
// layout, where the directory table keeps the report's 32-bit reading: a
// PE32+ image's entry 14 lies 16 bytes further on, where the 32-bit layout
// reads the import address table of every native 64-bit program.
TEST(ScanEndToEndTest, DotNetIsTheImagesOwnRuntimeHeader) {
    const auto layout = [](std::uint32_t count, std::uint16_t optional) {
        ImageLayout image;
        image.NumberOfRvaAndSizes = count;
        image.SizeOfOptionalHeader = optional;
        image.sections = {{".text", 0x200, 0x1000, 0x400, 0x200}};
        return image;
    };
    const auto with = [](ImageLayout image, std::size_t index) {
        image.DirectoryRvas[index] = 0x2000;
        image.DirectorySizes[index] = 0x48;
        return image;
    };
    const struct {
        const char* name;
        std::string image;
        bool dotnet;
    } rows[] = {
        {"pe32-assembly.exe", BuildImage(with(layout(16, 224), 14)), true},
        {"pe32-native.exe", BuildImage(with(layout(16, 224), 12)), false},
        // Directories the header does not declare, or has no room for.
        {"pe32-count-14.exe", BuildImage(with(layout(14, 224), 14)), false},
        {"pe32-short-header.exe", BuildImage(with(layout(16, 208), 14)), false},
        {"pe32plus-assembly.exe", BuildImage64(with(layout(16, 240), 14), 0x1000), true},
        // The import address table, which the report shows as index 14.
        {"pe32plus-native.exe", BuildImage64(with(layout(16, 240), 12), 0x1000), false},
        {"pe32plus-count-14.exe", BuildImage64(with(layout(14, 240), 14), 0x1000), false},
        {"pe32plus-short-header.exe", BuildImage64(with(layout(16, 224), 14), 0x1000), false},
    };
    TempDir dir;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        dir.Write(row.name, row.image);
        const ToolRun json = RunTool({"--quiet", "--json", row.name}, dir.path);
        ASSERT_EQ(json.status, 0);
        const JsonValue record = ParseJson(json.out);
        EXPECT_EQ(record["status"].text, "ok");
        EXPECT_EQ(record["dotnet"].boolean, row.dotnet);
        const ToolRun csv = RunTool({"--quiet", "--csv", row.name}, dir.path);
        EXPECT_NE(csv.out.find(std::string(row.dotnet ? ",true," : ",false,")), std::string::npos) << csv.out;
    }
    // The directory table keeps the report's reading: the native PE32+
    // image's import address table appears as index 14.
    const JsonValue native = ParseJson(RunTool({"--quiet", "--json", "pe32plus-native.exe"}, dir.path).out);
    bool listed = false;
    for (const JsonValue& directory : native["directories"].items) listed |= directory["index"].number == 14;
    EXPECT_TRUE(listed);
}

// What a pattern is matched against: a name without "/", the path as found
// and the path below the path named with one; "/" at its end for folders
// only. A path named that the patterns leave out is said to be.
TEST(ScanEndToEndTest, PatternsMatchBelowEachPathNamedAndFoldersByTheirSlash) {
    TempDir dir;
    fs::create_directories(dir.At("t/sub"));
    fs::create_directories(dir.At("t/other"));
    for (const char* name : {"t/a.exe", "t/sub/x.exe", "t/other/sub", "t/other/y.exe"}) dir.Write(name, "MZ");
    const auto record = [](const std::string& path) {
        return path + ": * Error: file too short to be a valid PE!\n";
    };
    const std::string a = record("t/a.exe"), x = record("t/sub/x.exe"), sub = record("t/other/sub"),
                      y = record("t/other/y.exe");
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } rows[] = {
        {{"--exclude", "sub", "t"}, a + y, ""},
        {{"--exclude", "sub/", "t"}, a + sub + y, ""},
        {{"--exclude", "other/sub/", "t"}, a + sub + y + x, ""},
        {{"--exclude", "other/", "t"}, a + x, ""},
        {{"--include", "sub/*", "t"}, x, ""},
        {{"--include", "sub/*", "./t"}, record("./t/sub/x.exe"), ""},
        {{"--include", "t/sub/*", "t"}, x, ""},
        {{"--include", "*/sub", "t"}, sub, ""},
        {{"--include", "sub/*", "t/sub", "t/other"}, "", ""},
        {{"--include", "*.exe", "t/other/sub", "t/a.exe"},
         a,
         "vexa-scan: t/other/sub: named, but excluded by a pattern\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.args[1] + " " + row.args[2]);
        for (const char* jobs : {"1", "8"}) {
            std::vector<std::string> args = {"--jobs", jobs};
            args.insert(args.end(), row.args.begin(), row.args.end());
            const ToolRun run = RunTool(args, dir.path);
            EXPECT_EQ(run.out, row.out);
            EXPECT_EQ(run.err,
                      "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n" +
                          row.err);
            EXPECT_EQ(run.status, 0);
        }
    }
}

TEST(ScanEndToEndTest, AListReadTheOtherWayIsWarnedOf) {
    TempDir dir;
    dir.Write("a.exe", "MZ");
    dir.Write("VEXA.SIG", ConsoleSignatures());
    dir.Write("lines.txt", "a.exe\n");
    dir.Write("ended.list", std::string("a.exe\0", 6));
    const std::string a = "a.exe: * Error: file too short to be a valid PE!\n";
    const ToolRun lines = RunTool({"-0", "--from-list", "lines.txt"}, dir.path);
    EXPECT_EQ(
        lines.err,
        "vexa-scan: warning: the list lines.txt holds line ends and no NUL byte, read here as one path: is "
        "it a list of lines, without -0?\n");
    // The one path read holds the line end, which no file's name does.
    EXPECT_EQ(lines.out.rfind("a.exe\\x0A: * Error: File not found! (", 0), 0u) << lines.out;
    const ToolRun nul = RunTool({"--from-list", "ended.list"}, dir.path);
    EXPECT_EQ(
        nul.err,
        "vexa-scan: warning: the list ended.list holds NUL bytes, read here as parts of the paths: is it a "
        "list of -print0, for -0?\n");
    // Read the way it was written, each list gives its path and no word.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--from-list", "lines.txt"},
          std::vector<std::string>{"-0", "--from-list", "ended.list"}}) {
        const ToolRun run = RunTool(args, dir.path);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, a);
    }
}

TEST(ScanEndToEndTest, HashesOfWholeFiles) {
    TempDir dir;
    dir.Write("abc.txt", "abc");
    dir.Write("empty.txt", "");
    const char* abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const char* empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const ToolRun text = RunTool({"--quiet", "--hash", "abc.txt", "empty.txt"}, dir.path);
    EXPECT_EQ(text.out, std::string("abc.txt: * Error: file too short to be a valid PE! sha256:") + abc +
                            "\nempty.txt: * Error: file too short to be a valid PE! sha256:" + empty + "\n");
    EXPECT_EQ(text.status, 0);
    const ToolRun json = RunTool({"--quiet", "--hash", "--json", "abc.txt"}, dir.path);
    EXPECT_EQ(json.out,
              std::string("{\"path\":\"abc.txt\",\"size\":3,\"status\":\"* Error: file too short to be "
                          "a valid PE!\",\"verdict\":\"not-pe\",\"sha256\":\"") +
                  abc + "\"}\n");
    const ToolRun csv = RunTool({"--quiet", "--hash", "--csv", "abc.txt", "missing"}, dir.path);
    const std::vector<std::string> rows = JsonLines(csv.out);  // one a line
    ASSERT_EQ(rows.size(), 3u) << csv.out;
    EXPECT_EQ(rows[0], std::string(kCsvHeader, sizeof kCsvHeader - 2) + ",sha256,sha256_failure\n");
    EXPECT_EQ(rows[1],
              std::string("abc.txt,3,* Error: file too short to be a valid PE!,,,,,,,,,,,,,,,,not-pe,") +
                  abc + ",\n");
    EXPECT_EQ(rows[2].rfind("missing,,* Error: File not found!,", 0), 0u) << rows[2];
    EXPECT_EQ(rows[2].substr(rows[2].size() - 3), ",,\n") << rows[2];  // nothing read, no hash
}

// The console image as MinGW-w64's GCC would leave it: GNU ld's version,
// the run-time's text and GCC's identification texts in .rdata.
std::string MingwConsoleImage() {
    ImageLayout layout = ConsoleImageLayout();
    layout.MajorLinkerVersion = 2;
    layout.MinorLinkerVersion = 40;
    layout.patches.emplace_back(0x2100, std::string("Mingw-w64 runtime failure:\0", 27));
    layout.patches.emplace_back(0x2200, std::string("GCC: (GNU) 12 20220819\0GCC: (GNU) 12-win32\0"
                                                    "GCC: (GNU) 12-win32\0",
                                                    63));
    return BuildImage(layout);
}

// What built each image, in each format, with the other options.
TEST(ScanEndToEndTest, ToolchainOfEachImage) {
    TempDir dir;
    WriteTree(dir);
    dir.Write("tree/mingw.exe", MingwConsoleImage());
    const std::string console_size = std::to_string(ConsoleImage().size());
    const std::string mingw_evidence =
        "linker version 2.40; MinGW-w64 run-time text \"Mingw-w64 runtime failure\"; GCC identification: "
        "\"GCC: (GNU) 12 20220819\", \"GCC: (GNU) 12-win32\"; overlay of 512 bytes at 0x2A00";
    const std::string mingw_json_evidence =
        "[\"linker version 2.40\",\"MinGW-w64 run-time text \\\"Mingw-w64 runtime failure\\\"\","
        "\"GCC identification: \\\"GCC: (GNU) 12 20220819\\\", \\\"GCC: (GNU) 12-win32\\\"\","
        "\"overlay of 512 bytes at 0x2A00\"]";
    const std::string notes = "tree/notes.txt: * Error: file too short to be a valid PE!\n";
    const struct {
        std::vector<std::string> args;
        std::string out;
    } rows[] = {
        {{"--toolchain", "tree"},
         "tree/console.exe: Example Compiler 6 [toolchain unknown]\n"
         "tree/mingw.exe: Example Compiler 6 [MinGW-w64 GCC 12-win32]\n" +
             notes + "tree/sub/copy.exe: Example Compiler 6 [toolchain unknown]\n"},
        {{"--toolchain", "--explain", "--only", "named", "--exclude", "sub", "tree"},
         "tree/console.exe: Example Compiler 6 [toolchain unknown: linker version 0.0; overlay of 512 bytes "
         "at 0x2A00] (line 2, score 17; "
         "next line 4, score 5: Example Compiler 5)\n"
         "tree/mingw.exe: Example Compiler 6 [MinGW-w64 GCC 12-win32: " +
             mingw_evidence + "] (line 2, score 17; next line 4, score 5: Example Compiler 5)\n"},
        {{"--toolchain", "--json", "tree/console.exe", "tree/notes.txt"},
         "{\"path\":\"tree/console.exe\",\"size\":" + console_size + "," + ConsoleJson() +
             "\"signature\":\"Example Compiler 6\",\"toolchain\":{\"evidence\":[\"linker version "
             "0.0\",\"overlay of 512 bytes at "
             "0x2A00\"]}}\n"
             "{\"path\":\"tree/notes.txt\",\"size\":5,\"status\":\"* Error: file too short to be a valid "
             "PE!\",\"verdict\":\"not-pe\"}\n"},
        {{"--toolchain", "--json", "--explain", "tree/mingw.exe"},
         "{\"path\":\"tree/mingw.exe\",\"size\":" + console_size + "," + ConsoleJson() +
             "\"signature\":\"Example Compiler 6\",\"explain\":{\"line\":2,\"score\":17,\"next\":{\"line\":4,"
             "\"score\":5,\"signature\":\"Example Compiler 5\"}},\"toolchain\":{\"name\":\"MinGW-w64 GCC\","
             "\"version\":\"12-win32\",\"evidence\":" +
             mingw_json_evidence + "}}\n"},
        {{"--toolchain", "--csv", "tree/mingw.exe", "tree/notes.txt", "tree/console.exe"},
         std::string(kCsvHeader, sizeof kCsvHeader - 2) + ",toolchain,toolchain_version\n" +
             "tree/console.exe," + console_size + "," + kConsoleCsv + "Example Compiler 6,named,,\n" +
             "tree/mingw.exe," + console_size + "," + kConsoleCsv +
             "Example Compiler 6,named,MinGW-w64 GCC,12-win32\n" +
             "tree/notes.txt,5,* Error: file too short to be a valid PE!,,,,,,,,,,,,,,,,not-pe,,\n"},
        {{"--toolchain", "--from-list", "-", "--include", "mingw.*", "tree"},
         "tree/mingw.exe: Example Compiler 6 [MinGW-w64 GCC 12-win32]\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(vexa_test::ShownArgs(row.args));
        ExpectQuietRunWithJobs(row.args, dir.path, row.out, 0);
    }
    // With the hash, the record keeps its order: the name, what built it,
    // the hash.
    const ToolRun hashed = RunTool({"--quiet", "--toolchain", "--hash", "tree/mingw.exe"}, dir.path);
    EXPECT_EQ(hashed.out.rfind("tree/mingw.exe: Example Compiler 6 [MinGW-w64 GCC 12-win32] sha256:", 0), 0u)
        << hashed.out;
    EXPECT_EQ(hashed.out.size(),
              std::string("tree/mingw.exe: Example Compiler 6 [MinGW-w64 GCC 12-win32] sha256:").size() + 65);
}

// The summary on standard error: the files by verdict, the entries
// skipped, the time.
TEST(ScanEndToEndTest, SummaryOfTheRun) {
    TempDir dir;
    WriteTree(dir);
    const ToolRun run =
        RunTool({"--summary", "--only", "not-pe", "--exclude", "sub", "tree", "missing"}, dir.path);
    EXPECT_EQ(run.out, "tree/notes.txt: * Error: file too short to be a valid PE!\n");
    const std::string expected =
        "vexa-scan: 3 files: 1 named, 0 unknown, 1 not a PE image, 1 unreadable; 1 written; 1 skipped (1 "
        "excluded "
        "by a pattern); ";
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
    EXPECT_EQ(run.err.substr(run.err.size() - 9), " files/s\n") << run.err;
    EXPECT_EQ(run.status, 1);
    // A summary asked for stays under --quiet, which drops the notes (here:
    // no signature file).
    dir.Write("tree/link.exe", "");
    const ToolRun quiet = RunTool({"--quiet", "--summary", "-q", "."}, dir.At("tree"));
    const std::string quiet_summary =
        "vexa-scan: 4 files: 0 named, 2 unknown, 2 not PE images, 0 unreadable; ";
    EXPECT_EQ(quiet.err.substr(0, quiet_summary.size()), quiet_summary) << quiet.err;
    EXPECT_EQ(std::count(quiet.err.begin(), quiet.err.end(), '\n'), 1) << quiet.err;
    EXPECT_EQ(RunTool({"--quiet", "tree"}, dir.path).err, "");
}

// A summary after a reader that went away (as head does) says that it
// counts only the part written.
TEST(ScanEndToEndTest, ASummaryCutShortSaysSo) {
    TempDir dir;
    std::string list;
    for (int i = 0; i < 20000; ++i) list += "missing/" + std::to_string(100000 + i) + "\n";
    dir.Write("list", list);
    const ToolRun cut =
        RunTool({"--quiet", "--summary", "--from-list", "list"}, dir.path, StdoutKind::PipeClosedEarly);
    EXPECT_EQ(cut.status, 1);  // the files not found
    EXPECT_NE(cut.err.find("; cut short: the reader of the output went away; "), std::string::npos)
        << cut.err;
    EXPECT_EQ(std::count(cut.err.begin(), cut.err.end(), '\n'), 1) << cut.err;
    const ToolRun whole = RunTool({"--quiet", "--summary", "--from-list", "list"}, dir.path);
    EXPECT_EQ(whole.err.find("cut short"), std::string::npos) << whole.err;
    EXPECT_EQ(
        whole.err.rfind("vexa-scan: 20000 files: 0 named, 0 unknown, 0 not PE images, 20000 unreadable; ", 0),
        0u)
        << whole.err;
}

// The conventions of the command line: -j N and -jN for --jobs; every
// option it takes in --help and in the man page.
TEST(ScanEndToEndTest, ShortJobsAndAHelpThatNamesEveryOption) {
    TempDir dir;
    WriteTree(dir);
    const ToolRun long_form = RunTool({"--quiet", "--jobs", "2", "tree"}, dir.path);
    ASSERT_EQ(long_form.status, 0);
    for (const std::vector<std::string>& jobs :
         {std::vector<std::string>{"-j", "2"}, {"-j2"}, {"--jobs=2"}, {"-j", "1"}}) {
        std::vector<std::string> args = {"--quiet"};
        args.insert(args.end(), jobs.begin(), jobs.end());
        args.emplace_back("tree");
        const ToolRun run = RunTool(args, dir.path);
        EXPECT_EQ(run.out, long_form.out) << jobs[0];
        EXPECT_EQ(run.err, "") << jobs[0];
        EXPECT_EQ(run.status, 0) << jobs[0];
    }
    const ToolRun help = RunTool({"--help"}, dir.path);
    EXPECT_EQ(help.out, vexa::ToolHelpText(vexa::ScanProgram()));
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(RunTool({"-h"}, dir.path).out, help.out);
    const std::vector<std::string> options = vexa::ToolOptionNames(vexa::ScanProgram());
    for (const char* taken : {"--jobs", "-j", "--from-list", "--null", "-0", "--help", "-h"})
        EXPECT_NE(std::find(options.begin(), options.end(), taken), options.end()) << taken;
    ExpectEveryOptionDocumented(vexa::ScanProgram(), help.out, ManPageSource("vexa-scan"));
    for (const char* shell : vexa::kCompletionShells) {
        const ToolRun completions = RunTool({"--completions", shell}, dir.path);
        EXPECT_EQ(completions.status, 0) << shell;
        EXPECT_EQ(completions.out, vexa::CompletionScript(vexa::ScanProgram(), shell)) << shell;
        ExpectEveryOptionCompleted(vexa::ScanProgram(), shell, completions.out);
    }
}

}  // namespace vexa_test
