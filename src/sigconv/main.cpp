// vexa-sigconv: converts a userdb signature database into signature file
// lines on standard output, with a summary on standard error; with --check
// it tells what in a signature file will not mean what its author wrote.
// Usage: vexa-sigconv [FILE]          (standard input when FILE is absent or "-")
//        vexa-sigconv --check FILE
#include <string>

#include "companion/exit_status.h"
#include "companion/options.h"
#include "companion/tool_output.h"
#include "platform/platform.h"
#include "sigconv/sigconv_run.h"

namespace {

constexpr const char* kUsage =
    "usage: vexa-sigconv [userdb.txt]     convert a userdb database to signature file lines\n"
    "       vexa-sigconv --check FILE     check a signature file (- reads standard input)\n"
    "       vexa-sigconv --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "--check reads FILE as vexa reads VEXA.SIG and prints one finding per line,\n"
    "FILE:LINE: error|warning: text, then a summary. Lines are counted as vexa cuts\n"
    "them: at CR and at CR LF, never at a lone LF, so the numbers agree with an\n"
    "editor that shows CR line ends. Errors: a file with LF bytes but no CR, data\n"
    "after a 1Ah byte, a lone LF inside a line, a byte token holding a byte that is\n"
    "not a hexadecimal digit, a tab inside the byte list. Warnings: a UTF-8 byte-order\n"
    "mark before line 1, a byte token of one or of more than two digits, an empty\n"
    "token from two spaces, a line without a comma, an empty name, a name with\n"
    "control bytes, more than 32 tokens, fewer than 8 fixed bytes or only wildcards,\n"
    "and a line that can never win because an earlier line with at least as many\n"
    "tokens needs no byte that it does not need too. For that last test a line is\n"
    "compared with every earlier line of exactly the same fixed bytes, and with the\n"
    "32 latest earlier lines whose first fixed byte it shares (same position, same\n"
    "value), for each of its fixed bytes.\n"
    "A comment line \"#check: allow few-fixed: REASON\" just before a line that is\n"
    "short on purpose allows that line's few fixed bytes: instead of the warning,\n"
    "a note gives the reason, and the summary counts the lines allowed. A directive\n"
    "that is malformed or allows nothing (no signature line just after it, or one\n"
    "of 8 or more fixed bytes) gets a warning. vexa reads it as a comment.\n"
    "Exit status: 0 when done (with --check: no error found), 1 when --check found\n"
    "an error, 2 for bad usage, a file that cannot be read or output that cannot\n"
    "be written.\n";

}  // namespace

int main(int argc, char** argv) {
    vexa::PrepareToolStreams();
    vexa::GuardAllocations("vexa-sigconv", vexa::kExitFailed);
    vexa::ToolOutput out;
    out.program = "vexa-sigconv";
    vexa::SigconvRequest request;
    std::string error;
    if (!vexa::ParseSigconvRequest(vexa::ArgumentList(argc, argv), request, error)) {
        vexa::WriteStandardError(vexa::UsageErrorLine(out.program, error));
        return vexa::kExitFailed;
    }
    if (request.help) {
        vexa::WriteOut(out, std::string(kUsage) + kHelp);
        return vexa::FinishOut(out, vexa::kExitDone);
    }
    if (request.version) {
        vexa::WriteOut(out, std::string("vexa-sigconv ") + VEXA_RELEASE + "\n");
        return vexa::FinishOut(out, vexa::kExitDone);
    }
    return vexa::RunSigconv(request, out);
}
