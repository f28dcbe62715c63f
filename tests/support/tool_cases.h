// Tables of runs of the tool, each compared whole: the exit status and
// every byte of both streams.
#pragma once

#include <string>
#include <vector>

namespace vexa_test {

// The arguments as "[a][b]...", which names a run in a failure.
std::string ShownArgs(const std::vector<std::string>& args);

// A message as this platform's system words it: the POSIX reasons that a
// test expects become Windows' own on Windows.
std::string SystemText(const std::string& posix_text);

struct ToolCase {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
};

// Runs the tool with each case's arguments in `cwd` and expects the case's
// exit status, standard output and standard error.
void ExpectToolCases(const std::vector<ToolCase>& cases, const std::string& cwd);

}  // namespace vexa_test
