// The signature file as the built tool finds and reads it.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_images.h"
#include "run_tool.h"
#include "signature_cases.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

TEST(SignatureFileTest, FoundOnlyAsAPlainFileNamedExactly) {
    const SignatureCase cases[] = {
        {"present", [](const TempDir& d) { d.Write("VEXA.SIG", ConsoleSignatures()); },
         "Comp/Enc/Pack  : Example Compiler 6"},
        {"absent", [](const TempDir&) {}, "Comp/Enc/Pack  : Unknow!"},
        {"a directory", [](const TempDir& d) { std::filesystem::create_directory(d.At("VEXA.SIG")); },
         "Comp/Enc/Pack  : Unknow!"},
    };
    ExpectFinalLines(cases);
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
