// vexa-scan: the report's findings for every file of a tree, one record a
// file, as text, JSON Lines or CSV.
// Usage: vexa-scan [OPTIONS] PATH...
#include <string>

#include "companion/exit_status.h"
#include "companion/options.h"
#include "companion/tool_output.h"
#include "platform/platform.h"
#include "scan/scan_run.h"

int main(int argc, char** argv) {
    vexa::PrepareToolStreams();
    vexa::GuardAllocations("vexa-scan", vexa::kExitFailed);
    // Short of memory, the scanner goes on with fewer workers.
    vexa::KeepMemoryReserve();
    vexa::ToolOutput out;
    out.program = "vexa-scan";
    vexa::ScanOptions options;
    std::string error;
    switch (vexa::ParseScanOptions(vexa::ArgumentList(argc, argv), options, error)) {
        case vexa::OptionsOutcome::Help:
            vexa::WriteOut(out, vexa::ScanHelpText());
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
