#include "tool_cases.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "run_tool.h"

namespace vexa_test {

std::string ShownArgs(const std::vector<std::string>& args) {
    std::string shown;
    for (const std::string& a : args) shown += "[" + a + "]";
    return shown;
}

void ExpectToolCases(const std::vector<ToolCase>& cases, const std::string& cwd) {
    for (const ToolCase& c : cases) {
        const ToolRun run = RunTool(c.args, cwd);
        EXPECT_EQ(run.status, c.status) << ShownArgs(c.args);
        EXPECT_EQ(run.out, c.out) << ShownArgs(c.args);
        EXPECT_EQ(run.err, c.err) << ShownArgs(c.args);
    }
}

std::string SystemText(const std::string& posix_text) {
#ifdef _WIN32
    // The system's own words for a file that is not there.
    vexa::PathInfo info;
    std::string missing;
    (void)vexa::InspectPath("vexa-test-no-such-file", true, info, missing);
    std::string text = posix_text;
    const std::string posix = "No such file or directory";
    for (std::size_t at = text.find(posix); at != std::string::npos;
         at = text.find(posix, at + missing.size()))
        text.replace(at, posix.size(), missing);
    return text;
#else
    return posix_text;
#endif
}

}  // namespace vexa_test
