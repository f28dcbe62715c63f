// Trees that only Windows sets up this way: names in UTF-16 that the
// ANSI code page cannot hold, and paths longer than MAX_PATH, which the
// scanner reaches through \\?\ paths and writes as UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"
#include "tool_cases.h"

namespace vexa_test {
namespace {

std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// \\?\ and the absolute path with backslashes.
std::wstring Long(const std::wstring& path) {
    std::wstring full = path;
    for (wchar_t& ch : full) {
        if (ch == L'/') ch = L'\\';
    }
    return L"\\\\?\\" + full;
}

bool WriteWide(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    return ok && written == bytes.size();
}

TEST(ScanWin32Test, Utf16NamesAndLongPathsComeOutAsUtf8) {
    TempDir dir;
    const std::wstring root = Wide(dir.path) + L"\\t";
    ASSERT_TRUE(CreateDirectoryW(Long(root).c_str(), nullptr));
    // "café €" and a Greek name: no single-byte code page holds both.
    const std::wstring name = L"caf\u00e9 \u20ac \u03b1\u03b2.exe";
    ASSERT_TRUE(WriteWide(root + L"\\" + name, ConsoleImage()));
    // Four folders of 80 characters: the file's path passes 260 characters.
    std::wstring deep = root;
    std::string deep_utf8 = "t";
    for (int i = 0; i < 4; ++i) {
        const std::string part = "d" + std::to_string(i) + std::string(79, 'x');
        deep += L"\\" + Wide(part);
        deep_utf8 += "/" + part;
        ASSERT_TRUE(CreateDirectoryW(Long(deep).c_str(), nullptr));
    }
    ASSERT_GT(deep.size(), 260u);
    ASSERT_TRUE(WriteWide(deep + L"\\deep.exe", "MZ"));
    dir.Write("VEXA.SIG", ConsoleSignatures());

    const ToolRun run = RunTool({"--quiet", "t"}, dir.path);
    EXPECT_EQ(run.out, "t/caf\xc3\xa9 \xe2\x82\xac \xce\xb1\xce\xb2.exe: Example Compiler 6\n" + deep_utf8 +
                           "/deep.exe: * Error: file too short to be a valid PE!\n");
    EXPECT_EQ(run.status, 0);
}

// Windows' shells leave "*" and "?" to the program, which expands them as
// the report's own search does: hidden and system entries are not there.
TEST(ScanWin32Test, PatternsInArgumentsAreExpanded) {
    TempDir dir;
    CreateDirectoryW(Long(Wide(dir.path) + L"\\t").c_str(), nullptr);
    CreateDirectoryW(Long(Wide(dir.path) + L"\\t\\sub").c_str(), nullptr);
    dir.Write("t/a.exe", ConsoleImage());
    dir.Write("t/b.exe", "MZ");
    dir.Write("t/c.txt", "text");
    dir.Write("t/hidden.exe", ConsoleImage());
    dir.Write("t/sub/x.exe", "MZ");
    SetFileAttributesW(Long(Wide(dir.path) + L"\\t\\hidden.exe").c_str(), FILE_ATTRIBUTE_HIDDEN);
    dir.Write("VEXA.SIG", ConsoleSignatures());
    // The names found are written with "/", as the walk writes them.
    const ToolRun exes = RunTool({"--quiet", "t\\*.exe"}, dir.path);
    EXPECT_EQ(exes.out,
              "t/a.exe: Example Compiler 6\n"
              "t/b.exe: * Error: file too short to be a valid PE!\n");
    EXPECT_EQ(exes.status, 0);
    const ToolRun all = RunTool({"--quiet", "t/?.*"}, dir.path);
    EXPECT_EQ(all.out,
              "t/a.exe: Example Compiler 6\n"
              "t/b.exe: * Error: file too short to be a valid PE!\n"
              "t/c.txt: * Error: file too short to be a valid PE!\n");
    // Folders found are walked; a pattern that finds nothing is a name,
    // which is not found, as a missing file is not.
    const ToolRun folders = RunTool({"--quiet", "t\\s*", "t\\none*"}, dir.path);
    EXPECT_EQ(folders.out,
              "t/sub/x.exe: * Error: file too short to be a valid PE!\n" +
                  SystemText("t\\none*: * Error: File not found! (No such file or directory)\n"));
    EXPECT_EQ(folders.status, 1);
}

// The null device named as a list or a signature file reads as an empty
// file, as /dev/null does on POSIX systems; named as a path it is a device.
TEST(ScanWin32Test, TheNullDeviceReadsAsAnEmptyFile) {
    TempDir dir;
    dir.Write("a.exe", ConsoleImage());
    dir.Write("VEXA.SIG", ConsoleSignatures());
    const std::vector<ToolCase> cases = {
        {{"--from-list", "NUL", "a.exe"}, 0, "a.exe: Example Compiler 6\n", ""},
        {{"--quiet", "--from-list", "nul"}, 0, "", ""},
        {{"--signatures", "NUL", "a.exe"},
         0,
         "a.exe: Unknow!\n",
         "vexa-scan: warning: the signature file NUL: it is empty: every name is Unknow!\n"},
        {{"NUL"}, 0, "", "vexa-scan: NUL: skipped, a device\n"},
    };
    ExpectToolCases(cases, dir.path);
}

TEST(ScanWin32Test, ASignatureFileHeldOpenIsWaitedForThenNamedWithWhy) {
    TempDir dir;
    dir.Write("a.exe", ConsoleImage());
    const std::string sig = dir.Write("VEXA.SIG", ConsoleSignatures());
    // Held for longer than the scanner waits: every name is Unknow!, and
    // the note says why; a file asked for by name cannot be done without.
    HANDLE holder =
        CreateFileA(sig.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    const ToolRun found = RunTool({"a.exe"}, dir.path);
    const ToolRun named = RunTool({"--signatures", "VEXA.SIG", "a.exe"}, dir.path);
    CloseHandle(holder);
    EXPECT_EQ(found.out, "a.exe: Unknow!\n");
    EXPECT_NE(found.err.find("vexa-scan: cannot read the signature file VEXA.SIG (another program holds it "
                             "open): every name is Unknow!\n"),
              std::string::npos)
        << found.err;
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(named.out, "");
    EXPECT_EQ(named.err,
              "vexa-scan: cannot read the signature file VEXA.SIG: another program holds it open\n");
    EXPECT_EQ(named.status, 2);

    // Held for a moment, as another run reading it would: it is waited for.
    bool held = false;
    const ToolRun waited = RunToolWhileHeld({"--quiet", "a.exe"}, dir.path, sig, 250, held);
    ASSERT_TRUE(held);
    EXPECT_EQ(waited.out, "a.exe: Example Compiler 6\n");
    EXPECT_EQ(waited.status, 0);
}

}  // namespace
}  // namespace vexa_test
