// Runs the built tool as a separate process and captures what it prints.
#pragma once

#include <string>
#include <vector>

#include "expected_output.h"

namespace vexa_test {

enum class StdoutKind { Pipe, Closed, DevFull, PipeClosedEarly };

struct ToolRun {
    std::string out;      // every byte written to standard output
    std::string err;      // every byte written to standard error
    int status = -1;      // exit status; -1 when the process did not exit normally
    int signal = 0;       // the signal that ended it, if any
    long max_rss_kb = 0;  // peak resident memory of the process, where known
};

// The tool's path, from the VEXA_TOOL environment variable.
std::string ToolPath();

// Runs the tool in `cwd` with the arguments given one by one. On Windows
// they are joined as they are, the text vexa's own command-line cut reads;
// with VEXA_TOOL_ARGV set (for tools that take argv as the C runtime splits
// it), each is quoted so that it reaches the tool as one argument.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd,
                StdoutKind kind = StdoutKind::Pipe);

// Runs another program of the build the same way, named by its path.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                   StdoutKind kind = StdoutKind::Pipe);

// Runs the tool the same way with standard input read from the file
// `input` of `cwd` instead of from the null device.
ToolRun RunToolWithInput(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& input);

// Limits the system sets on the program's process before it starts
// (POSIX systems only): its address space and its open files, as
// `ulimit -v` and `ulimit -n` do. 0 leaves a limit as it is.
struct ChildLimits {
    unsigned long long address_space_bytes = 0;
    unsigned long long open_files = 0;
};

// Runs another program of the build under those limits, standard output
// on a pipe, no descriptor of the test's own open in it but the streams.
ToolRun RunProgramLimited(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const ChildLimits& limits);

// Runs the tool with a raw command line (Windows only).
ToolRun RunToolRaw(const std::string& command_line, const std::string& cwd);

// Runs the tool while another handle holds the file at `held` without
// sharing, let go after `hold_ms` milliseconds (Windows only). False in
// `held_open` when the file could not be held; the tool is then not run.
ToolRun RunToolWhileHeld(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& held, unsigned hold_ms, bool& held_open);

}  // namespace vexa_test
