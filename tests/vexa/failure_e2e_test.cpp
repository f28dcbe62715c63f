// The usage line and every failure message, run through the built tool.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* message;
};

void ExpectFailure(const TempDir& dir, const Case& c) {
    SCOPED_TRACE(c.what);
    const ToolRun run = RunTool(c.args, dir.path);
    EXPECT_EQ(run.out, FailureOutput(c.message));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "");
}

TEST(FailureTest, UsageAndMessagesInTableOrder) {
    TempDir dir;
    dir.Write("short.exe", "MZ" + std::string(61, '\0'));
    dir.Write("notexe.exe", "ZM" + std::string(400, '\0'));
    dir.Write("mz64.exe", "MZ" + std::string(62, '\0'));
    ImageLayout bad_signature;
    bad_signature.Signature = 0x4550 | 0x01000000;
    dir.Write("badsig.exe", BuildImage(bad_signature));
    ImageLayout tight;
    tight.e_lfanew = 64;
    tight.file_length = 312;
    dir.Write("tight.exe", BuildImage(tight));
    dir.Write("good.exe", ConsoleImage());
    std::filesystem::create_directory(dir.At("folder"));

    const char* usage = "Usage: Vexa <filename>";
    const char* not_found = "* Error: File not found!";
    const char* unable = "* Error: unable to open file!";
    const Case cases[] = {
        {"no argument", {}, usage},
        {"spaces only", {"   "}, usage},
        {"two double quotes", {"\"\""}, usage},
        {"quotes and spaces", {" \" ", "\" "}, usage},
        {"missing file", {"missing.exe"}, not_found},
        {"two unquoted words", {"good.exe", "other.exe"}, not_found},
        {"tab before the name", {"\tgood.exe"}, not_found},
        {"directory", {"folder"}, not_found},
        {"pattern matching nothing", {"*.none"}, not_found},
        {"pattern matching a file", {"*.exe"}, unable},
        {"too short", {"short.exe"}, "* Error: file too short to be a valid PE!"},
        {"not an EXE", {"notexe.exe"}, "* Error: file is not an EXE!"},
        {"64 bytes with MZ", {"mz64.exe"}, "* Error: file is not a PE!"},
        {"record ends at the last byte", {"tight.exe"}, "* Error: file is not a PE!"},
        {"wrong signature", {"badsig.exe"}, "* Error: file is not a PE!"},
    };
    for (const Case& c : cases) ExpectFailure(dir, c);
}

TEST(FailureTest, NamesArriveWholeAndTrimmed) {
    TempDir dir;
    dir.Write("my file.exe", ConsoleImage());
    dir.Write("VEXA.SIG", ConsoleSignatures());
    const std::vector<std::vector<std::string>> calls = {
        {"my file.exe"}, {"\"my file.exe\""}, {"my", "file.exe"}, {"\"my", "file.exe\""}, {"  my file.exe  "},
    };
    for (const auto& args : calls) {
        SCOPED_TRACE(args[0]);
        const ToolRun run = RunTool(args, dir.path);
        EXPECT_EQ(run.out, ConsoleReport());
        EXPECT_EQ(run.status, 0);
    }
}

}  // namespace
}  // namespace vexa_test
