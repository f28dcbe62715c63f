// vexa-sigmake: derives signature lines from sample files and prints them
// on standard output, with a summary on standard error.
// Usage: vexa-sigmake [OPTION...] NAME [FILE|DIR...] [--against FILE|DIR...]
#include <string>

#include "companion/exit_status.h"
#include "companion/options.h"
#include "companion/tool_output.h"
#include "platform/platform.h"
#include "sigmake/front.h"

namespace {

constexpr const char* kUsage =
    "usage: vexa-sigmake [OPTION...] NAME [FILE|DIR...] [--against FILE|DIR...]\n"
    "       vexa-sigmake [OPTION...] --by-toolchain FILE|DIR...\n"
    "Prints one signature line for each start-up routine that the samples share. A DIR is read\n"
    "whole; files in it that are not PE images are skipped.\n"
    "  --from-list FILE  also take the samples named in FILE, one path a line (- for standard input)\n"
    "  --machine M       keep only the samples of machine M (x86, x64, arm64, arm, ... or a number\n"
    "                    such as 1C4h); samples of several machines give lines per machine\n"
    "  --strict          stop when a sample cannot be read, instead of leaving it out\n"
    "  --min-fixed N     leave out lines with fewer than N fixed bytes (default 8); a line that\n"
    "                    holds its routine whole to its jump counts the operands too\n"
    "  --past-code       also compare the bytes after the entry section's code, as they stand\n"
    "  --end-at-jump     end each sample's code after its first unconditional jump or return\n"
    "                    and the fill after it up to the next 16-byte boundary (the fill only\n"
    "                    where the routine alone has fewer fixed bytes than the minimum)\n"
    "  --next-routine    where the fill after the entry's first jump or return ends on the\n"
    "                    16-byte boundary, also decode the routine that the linker put there\n"
    "  --end-at-call     end each sample's code after its first call\n"
    "  --by-toolchain    group the samples by what built them, read from their structure, and\n"
    "                    make each group's lines under that name (no NAME is given)\n"
    "  --members FILE    write each printed line's name and its samples to FILE, tab-separated\n"
    "  --signatures FILE the signature file the lines are for: leave out lines that its lines\n"
    "                    beat, and tell with --against which of its lines the new ones take from\n"
    "  --against ...     tell which files (folders are searched whole) each new line would claim\n"
    "  --help, --version\n"
    "Exit status: 0 when lines were made from every sample, 1 when a sample could not be\n"
    "read (the lines of the others are printed), no line is left, no sample is found or\n"
    "--strict stops, 2 for bad usage, a file that cannot be read or written, or output\n"
    "that cannot be written.\n";

}  // namespace

int main(int argc, char** argv) {
    vexa::PrepareToolStreams();
    vexa::GuardAllocations("vexa-sigmake", vexa::kExitFailed);
    vexa::ToolOutput out;
    out.program = "vexa-sigmake";
    vexa::MakerOptions options;
    std::string error;
    if (!vexa::ParseMakerOptions(vexa::ArgumentList(argc, argv), options, error)) {
        vexa::WriteStandardError(vexa::UsageErrorLine(out.program, error));
        return vexa::kExitFailed;
    }
    if (options.help) {
        vexa::WriteOut(out, kUsage);
        return vexa::FinishOut(out, vexa::kExitDone);
    }
    if (options.version) {
        vexa::WriteOut(out, std::string("vexa-sigmake ") + VEXA_RELEASE + "\n");
        return vexa::FinishOut(out, vexa::kExitDone);
    }
    return vexa::RunMaker(options, out);
}
