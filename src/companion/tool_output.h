// The one way the companion programs write: standard output in blocks,
// every write, the final flush and the close checked, and the messages on
// standard error, each one line with the program's name.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/tool_io.h"

namespace vexa {

struct ToolOutput {
    const char* program = "";
    std::string pending;             // bytes not yet handed on
    std::string* capture = nullptr;  // when set, the bytes go here instead (tests)
    bool stopped = false;            // nothing more is written: the pipe closed, or a write failed
    bool failed = false;             // a write failed, which was told
};

// Output leaves in blocks of about this size.
constexpr std::size_t kToolBlockSize = 65536;

// Holds the text and hands on a full block. False once the output stopped,
// so that a run can end early.
bool WriteOut(ToolOutput& out, std::string_view text);
// Hands on what is held. False once the output stopped.
bool FlushOut(ToolOutput& out);
// Flushes and closes standard output. Gives `status`, or kExitFailed when
// a write failed: then one line with the system's reason has been said. A
// reader that went away ends the run quietly with `status`.
[[nodiscard]] int FinishOut(ToolOutput& out, int status);

// "PROGRAM: TEXT" on standard error, with its line end.
void Say(const ToolOutput& out, std::string_view text);

}  // namespace vexa
