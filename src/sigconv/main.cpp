// vexa-sigconv: converts a userdb signature database into signature file
// lines on standard output, with a summary on standard error; with --check
// it tells what in a signature file will not mean what its author wrote.
// Usage: vexa-sigconv [FILE]          (standard input when FILE is absent or "-")
//        vexa-sigconv --check FILE
#include <cstdio>
#include <iostream>
#include <string>

#include "platform/tool_files.h"
#include "sigconv/check.h"
#include "sigconv/sigconv.h"

namespace {

// Goes to standard error when the arguments are wrong, and to standard output in front of kHelp
// when help is asked for.
constexpr const char* kUsage =
    "usage: vexa-sigconv [userdb.txt]     convert a userdb database to signature file lines\n"
    "       vexa-sigconv --check FILE     check a signature file (- reads standard input)\n"
    "       vexa-sigconv --help | --version\n";

// The leading line break sets this text apart from kUsage, printed just before it. The limits of 8
// fixed bytes and 32 latest lines are written out here, so a change of kCheckMinFixed or
// kShadowCandidates has to be made in this text too.
constexpr const char* kHelp =
    "\n"
    "--check reads FILE as vexa reads VEXA.SIG and prints one finding per line,\n"
    "FILE:LINE: error|warning: text, then a summary. Lines are counted as vexa cuts\n"
    "them: at CR and at CR LF, never at a lone LF, so the numbers agree with an\n"
    "editor that shows CR line ends. Errors: a file with LF bytes but no CR, data\n"
    "after a 1Ah byte, a lone LF inside a line, a byte token holding a byte that is\n"
    "not a hexadecimal digit, a tab inside the byte list. Warnings: a byte token of\n"
    "one or of more than two digits, an empty token from two spaces, a line without\n"
    "a comma, an empty name, a name with control bytes, more than 32 tokens, fewer\n"
    "than 8 fixed bytes or only wildcards, and a line that can never win because an\n"
    "earlier line with at least as many tokens needs no byte that it does not need\n"
    "too. For that last test a line is compared with every earlier line of exactly\n"
    "the same fixed bytes, and with the 32 latest earlier lines whose first fixed\n"
    "byte it shares (same position, same value), for each of its fixed bytes.\n"
    "A comment line \"#check: allow few-fixed: REASON\" just before a line that is\n"
    "short on purpose allows that line's few fixed bytes: instead of the warning,\n"
    "a note gives the reason, and the summary counts the lines allowed. A directive\n"
    "that is malformed or allows nothing (no signature line just after it, or one\n"
    "of 8 or more fixed bytes) gets a warning. vexa reads it as a comment.\n"
    "Exit status: 1 when there is an error, 0 otherwise, 2 for bad usage or a file\n"
    "that cannot be read.\n";

// The whole of FILE, or of standard input for "-". False when unreadable
// (a folder among them: its read fails).
bool ReadInput(const std::string& name, std::string& text) {
    // Binary mode keeps CR, LF and 1Ah bytes as they stand in the file, which both the checker and
    // the converter cut lines by.
    FILE* file = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    // fread gives 0 at the end of the file and on an error alike, so the error flag tells them
    // apart. It has to be read before fclose, after which the stream may not be used.
    const bool failed = std::ferror(file) != 0;
    if (file != stdin) std::fclose(file);
    return !failed;
}

// Returns the exit status: 2 when the input cannot be read, 1 when there is an error, 0 when there
// are only warnings and notes or nothing at all.
int Check(const std::string& name) {
    std::string text;
    if (!ReadInput(name, text)) {
        std::cerr << "vexa-sigconv: cannot read " << name << "\n";
        return 2;
    }
    const std::string shown = name == "-" ? "<stdin>" : name;
    vexa::FileCheck check;
    // With this sink set, check.findings stays empty, so the end of the report comes from
    // CheckSummary and not from CheckReport.
    check.sink = [&](const vexa::Finding& finding) {
        const std::string line = vexa::FindingLine(finding, shown);
        std::fwrite(line.data(), 1, line.size(), stdout);
    };
    // The checker keeps views of names inside text while it runs, so text must stay alive and
    // unchanged until this returns.
    vexa::CheckSignatureFile(text, check);
    const std::string summary = vexa::CheckSummary(check);
    std::fwrite(summary.data(), 1, summary.size(), stdout);
    std::fflush(stdout);
    return check.errors > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    vexa::UseBinaryStandardStreams();
    // Without arguments this is empty, equals no option and falls through to the conversion of
    // standard input.
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "--version") {
        std::cout << "vexa-sigconv " << VEXA_RELEASE << "\n";
        return 0;
    }
    if (first == "--help" || first == "-h") {
        std::cout << kUsage << kHelp;
        return 0;
    }
    if (first == "--check") {
        // The file must be given: "--check" alone is bad usage, and standard input has to be asked
        // for with "-".
        if (argc != 3) {
            std::cerr << kUsage;
            return 2;
        }
        return Check(argv[2]);
    }
    // The size test lets a lone "-" through as standard input, while an unknown option such as
    // "-x" gets the usage text.
    if (argc > 2 || (first.size() > 1 && first[0] == '-')) {
        std::cerr << kUsage;
        return 2;
    }
    std::string text;
    const std::string name = argc == 1 ? "-" : first;
    if (!ReadInput(name, text)) {
        std::cerr << "vexa-sigconv: cannot read " << (name == "-" ? "standard input" : name) << "\n";
        return 1;
    }
    const vexa::Conversion result = vexa::ConvertUserDb(text);
    std::fwrite(result.lines.data(), 1, result.lines.size(), stdout);
    // Flushed before the summary goes to standard error, so that the two come in order when both
    // reach one terminal.
    std::fflush(stdout);
    // Each section ends in exactly one of converted, not_entry_point and malformed, so converted
    // plus skipped is the number of sections. The loosened ones are already among the converted.
    std::cerr << "vexa-sigconv: converted " << result.converted << ", loosened " << result.loosened
              << ", skipped " << (result.not_entry_point + result.malformed) << " (ep_only false "
              << result.not_entry_point << ", malformed " << result.malformed << ")\n";
    return 0;
}
