// vexa-scan: the report's findings for every file of a tree, one record a
// file, as text, JSON Lines or CSV.
// Usage: vexa-scan [OPTIONS] PATH...
#include <string>

#include "companion/exit_status.h"
#include "companion/options.h"
#include "companion/tool_output.h"
#include "scan/scan_run.h"

namespace {

constexpr const char* kUsage =
    "usage: vexa-scan [OPTIONS] PATH...\n"
    "       vexa-scan --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "Examines every file named and every file in the folders named, walked\n"
    "recursively, as vexa examines one, and writes one record a file:\n"
    "PATH: NAME, where NAME is the signature's name, Unknow!, or vexa's failure\n"
    "text for a file that is not a PE image.\n"
    "\n"
    "  --json             JSON Lines: one object a file with every field of the report\n"
    "  --csv              a header line, then one row a file with the scalar fields\n"
    "  --signatures FILE  the signature file (default: VEXA.SIG here, else the installed one)\n"
    "  --jobs N           files examined at once (default: the processors that the walk\n"
    "                     leaves, 4 at the fewest; at most 256, and never more than\n"
    "                     files found)\n"
    "  --unordered        records as files finish, not in sorted path order\n"
    "  --follow           follow symbolic links found in folders\n"
    "  --quiet, -q        no notes and no progress line on standard error\n"
    "\n"
    "FIFOs, devices and sockets are skipped with a note, never opened. Exit status:\n"
    "0 when every file was read, 1 when some file or folder could not be, 2 for bad\n"
    "usage, a signature file that cannot be read, or output that cannot be written.\n";

}  // namespace

int main(int argc, char** argv) {
    vexa::PrepareToolStreams();
    vexa::ToolOutput out;
    out.program = "vexa-scan";
    vexa::ScanOptions options;
    std::string error;
    switch (vexa::ParseScanOptions(vexa::ArgumentList(argc, argv), options, error)) {
        case vexa::OptionsOutcome::Help:
            vexa::WriteOut(out, std::string(kUsage) + kHelp);
            return vexa::FinishOut(out, vexa::kExitDone);
        case vexa::OptionsOutcome::Version:
            vexa::WriteOut(out, std::string("vexa-scan ") + VEXA_RELEASE + "\n");
            return vexa::FinishOut(out, vexa::kExitDone);
        case vexa::OptionsOutcome::Usage:
            vexa::WriteStandardError(vexa::UsageErrorLine(out.program, error));
            return vexa::kExitFailed;
        case vexa::OptionsOutcome::Run: break;
    }
    return vexa::RunScan(options, out);
}
