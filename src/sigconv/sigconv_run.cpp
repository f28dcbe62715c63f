/*
 * Parses the command line of the converter and runs one of its two modes, checking a signature
 * file or converting a database. ParseSigconvRequest fills the request that RunSigconv then acts
 * on, and both modes send results through the same ToolOutput and return an exit status.
 * Conversion reads its whole input into a string and writes the result in one piece, while
 * checking writes each finding as it is found.
 */
#include "sigconv/sigconv_run.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "companion/exit_status.h"
#include "companion/options.h"
#include "companion/path_lists.h"
#include "companion/shown_text.h"
#include "companion/tool_front.h"
#include "companion/tool_signatures.h"
#include "sigconv/check.h"
#include "sigconv/sigconv.h"

namespace vexa {
namespace {

// The values serve as positions in kOptions, so both lists must keep the same order.
enum Option { kCheck, kHelpOption, kVersion };
constexpr KnownOption kOptions[] = {
    {"--check", nullptr, "FILE", "check the signature file FILE (- reads standard input)"},
    {"--help", "-h", nullptr, "this help"},
    {"--version", nullptr, nullptr, "the program's version"},
};
// This catches a missing or extra entry, here 2 + 1 = 3, but not two entries swapped; kVersion
// must stay last.
static_assert(std::size(kOptions) == kVersion + 1, "one declaration for each option");

constexpr const char* kUsage =
    "usage: vexa-sigconv [userdb.txt]     convert a userdb database to signature file lines\n"
    "       vexa-sigconv --check FILE     check a signature file (- reads standard input)\n"
    "       vexa-sigconv --help | --version\n"
    "\n";

// The limits in this text are plain literals: a change to kShadowCandidates, for one, must be
// repeated here by hand.
constexpr const char* kClosing =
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

// Returns kExitFailed if the input cannot be read in full; otherwise the status follows from the
// errors counted.
int Check(ToolOutput& out, const std::string& name) {
    // The bytes the report would read: a file on the disk by its blocks,
    // standard input and a FIFO whole.
    SignatureText text;
    const LoadedSignatures loaded = LoadToolSignatures(name, text);
    if (loaded.result != SignatureLoad::Loaded || text.read_failed) {
        // A check of the bytes before a failed read would pass what it
        // never saw.
        Say(out,
            "cannot read " + ShownText(name) + ": " + (text.read_failed ? "a read failed" : loaded.reason));
        return kExitFailed;
    }
    // This is the FILE part of each finding, so standard input gives lines such as "<stdin>:3:
    // warning: ...".
    const std::string shown = name == "-" ? "<stdin>" : ShownText(name);
    FileCheck check;
    // With a sink set, check.findings stays empty and only the counters grow, which is all that
    // CheckSummary needs. The lambda holds shown and out by reference, so both must outlive the
    // check.
    check.sink = [&](const Finding& finding) { WriteOut(out, FindingLine(finding, shown)); };
    // The view does not own the bytes, and the checker keeps names of earlier lines as views into
    // them, so text must stay unchanged until the call returns.
    CheckSignatureFile(std::string_view(reinterpret_cast<const char*>(text.bytes.data()), text.bytes.size()),
                       check);
    WriteOut(out, CheckSummary(check));
    // Only errors alter the status: a file with three warnings and no error still asks for
    // kExitDone.
    return FinishOut(out, check.errors > 0 ? kExitIncomplete : kExitDone);
}

// Converts the whole input and reports the counts only after the lines have gone out.
int Convert(ToolOutput& out, const std::string& name) {
    std::string text, reason;
    if (!ReadNamedInput(name, text, reason)) {
        Say(out,
            "cannot read " + (name == "-" ? std::string("standard input") : ShownText(name)) + ": " + reason);
        return kExitFailed;
    }
    const Conversion result = ConvertUserDb(text);
    WriteOut(out, result.lines);
    // Finishing the output comes before the summary, so a failed write returns its own status and
    // no success counts are told.
    const int status = FinishOut(out, kExitDone);
    if (status != kExitDone) return status;
    // The loosened entries are part of the converted ones, not an addition to them. Skipped is a
    // sum: 3 with ep_only false and 2 malformed give "skipped 5 (ep_only false 3, malformed 2)".
    Say(out,
        "converted " + std::to_string(result.converted) + ", loosened " + std::to_string(result.loosened) +
            ", skipped " + std::to_string(result.not_entry_point + result.malformed) + " (ep_only false " +
            std::to_string(result.not_entry_point) + ", malformed " + std::to_string(result.malformed) + ")");
    return status;
}

}  // namespace

const ToolProgram& SigconvProgram() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const ToolProgram program{"vexa-sigconv", kUsage, kClosing, kOptions, std::size(kOptions)};
    return program;
}

// Fills request and returns Run when the arguments make sense; on a usage mistake found here,
// error holds the message and request may be partly filled. With no FILE, request.file keeps the
// value it came with.
OptionsOutcome ParseSigconvRequest(const std::vector<std::string>& args, SigconvRequest& request,
                                   std::string& error) {
    std::vector<CommandItem> items;
    const OptionsOutcome read = ReadToolArguments(SigconvProgram(), args, items, error);
    // Outcomes other than Run go straight back to the caller, before request is touched.
    if (read != OptionsOutcome::Run) return read;
    std::size_t files = 0;
    for (const CommandItem& item : items) {
        switch (item.option) {
            case kCheck:
                // Tested before the file count, so "--check a --check b" gets this message and not
                // the one about several files.
                if (request.check) {
                    error = "--check is given twice";
                    return OptionsOutcome::Usage;
                }
                if (item.value.empty()) {
                    // No file is named: the empty name is no file, and not
                    // the signature file a run reads when none is named.
                    error = "--check needs a file name";
                    return OptionsOutcome::Usage;
                }
                request.check = true;
                request.file = item.value;
                ++files;
                break;
            // Items other than --check count as a plain FILE. A later name overwrites an earlier
            // one, which does no harm because more than one is refused below.
            default: request.file = item.value; ++files;
        }
    }
    // Counting after the loop makes the order irrelevant: "--check a b" and "b --check a" both
    // reach 2 and get the --check message.
    if (files > 1) {
        error = request.check ? "--check takes one FILE and no other" : "more than one FILE";
        return OptionsOutcome::Usage;
    }
    return OptionsOutcome::Run;
}

// Expects a request for which ParseSigconvRequest returned Run, since the file name is not tested
// again here.
int RunSigconv(const SigconvRequest& request, ToolOutput& out) {
    return request.check ? Check(out, request.file) : Convert(out, request.file);
}

}  // namespace vexa
