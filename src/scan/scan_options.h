// vexa-scan's options: what the command line asks of a run, read by
// ParseScanOptions, and the program as the front end runs it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "companion/options.h"
#include "companion/tool_front.h"
#include "scan/scan.h"

namespace vexa {

// The most files examined at once: more threads only wait for the disk.
constexpr std::size_t kMaxJobs = 256;

// The jobs of a run, as --jobs asks or the default gives: never more than
// kMaxJobs. The one place where the number is bounded.
[[nodiscard]] inline std::size_t BoundedJobs(std::size_t asked) {
    return asked < kMaxJobs ? asked : kMaxJobs;
}

// When the summary is shown: on a terminal, or always.
enum class SummaryRule { OnTerminal, Always };

struct ScanOptions {
    ScanFormat format = ScanFormat::Text;
    std::string signatures;  // empty: VEXA.SIG here, else the installed file
    std::size_t jobs = 0;    // 0: the default (DefaultJobs)
    bool unordered = false;
    bool follow = false;
    bool quiet = false;     // no notes, no progress line, no summary unless asked for
    bool no_notes = false;  // no notes; the progress line and the summary stay
    SummaryRule summary = SummaryRule::OnTerminal;
    bool hash = false;
    bool explain = false;
    bool toolchain = false;            // what built each image, from its structure
    unsigned only = kEveryVerdict;     // the verdicts whose records are written
    std::vector<std::string> include;  // patterns a file's path must match (any)
    std::vector<std::string> exclude;  // patterns no file's or folder's path may match
    std::vector<std::string> paths;    // named on the command line, then from the lists
    std::vector<std::string> lists;    // --from-list files, "-" for standard input
    bool null_separated = false;       // the lists' paths end in NUL, not LF
};

// Reads the arguments after the program's name. For Usage, `error` says
// what was wrong. The lists are read later, by ReadPathLists.
OptionsOutcome ParseScanOptions(const std::vector<std::string>& args, ScanOptions& options,
                                std::string& error);

// The program as the front end runs it: its options, each with its line of
// --help, and the help's text around them (what the program does, what a
// pattern is matched against, the exit statuses).
const ToolProgram& ScanProgram();

}  // namespace vexa
