// The run of vexa-scan: options, the walk of the paths, the workers and
// the writer that keeps the records in path order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "companion/tool_output.h"
#include "scan/scan.h"

namespace vexa {

// The most files examined at once: more threads only wait for the disk.
constexpr std::size_t kMaxJobs = 256;

struct ScanOptions {
    ScanFormat format = ScanFormat::Text;
    std::string signatures;  // empty: VEXA.SIG here, else the installed file
    std::size_t jobs = 0;    // 0: one a processor
    bool unordered = false;
    bool follow = false;
    bool quiet = false;
    std::vector<std::string> paths;
};

enum class OptionsOutcome { Run, Help, Version, Usage };

// Reads the arguments after the program's name. For Usage, `error` says
// what was wrong.
OptionsOutcome ParseScanOptions(const std::vector<std::string>& args, ScanOptions& options,
                                std::string& error);

// Runs the scan, its records into `out`; gives the exit status: 0 when
// every file was read, 1 when some file or folder could not be, 2 when the
// signature file named could not be read or the output not written.
[[nodiscard]] int RunScan(const ScanOptions& options, ToolOutput& out);

}  // namespace vexa
