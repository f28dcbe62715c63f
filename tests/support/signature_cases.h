// End-to-end cases that prepare a folder's "VEXA.SIG" and expect the final
// line of the report on the example console image.
#pragma once

#include <gtest/gtest.h>

#include "e2e_images.h"
#include "run_tool.h"
#include "temp_dir.h"

namespace vexa_test {

struct SignatureCase {
    const char* what;
    void (*prepare)(const TempDir&);
    const char* last;
};

template <std::size_t N>
void ExpectFinalLines(const SignatureCase (&cases)[N]) {
    for (const SignatureCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("console.exe", ConsoleImage());
        c.prepare(dir);
        const ToolRun run = RunTool({"console.exe"}, dir.path);
        EXPECT_EQ(LastLine(run.out), c.last);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
    }
}

}  // namespace vexa_test
