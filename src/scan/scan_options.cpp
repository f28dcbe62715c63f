// vexa-scan's command line.
#include "scan/scan_options.h"

#include "companion/options.h"
#include "companion/path_patterns.h"
#include "companion/shown_text.h"
#include "companion/tool_front.h"

namespace vexa {
namespace {

enum Option {
    kJson,
    kCsv,
    kSignatures,
    kJobs,
    kUnordered,
    kFollow,
    kQuiet,
    kNoNotes,
    kSummary,
    kHash,
    kExplain,
    kToolchain,
    kOnly,
    kInclude,
    kExclude,
    kFromList,
    kNull,
    kHelp,
    kVersion
};
// Each option once, with its line of --help.
constexpr KnownOption kScanOptions[] = {
    {"--json", nullptr, nullptr, "JSON Lines: one object a file with every field of the report"},
    {"--csv", nullptr, nullptr, "a header line, then one row a file with the scalar fields"},
    {"--signatures", nullptr, "FILE",
     "the signature file (default: VEXA.SIG here, else the installed\none; - for standard input)"},
    {"--jobs", "-j", "N",
     "files examined at once (default: the processors that the walk\nleaves, 4 at the fewest; at most 256, "
     "and never\nmore than files found)"},
    {"--unordered", nullptr, nullptr, "records as files finish, not in sorted path order"},
    {"--follow", nullptr, nullptr, "follow symbolic links found in folders"},
    {"--quiet", "-q", nullptr, "no notes, no progress line and no summary on standard error"},
    {"--no-notes", nullptr, nullptr, "no notes; the progress line and the summary stay"},
    {"--summary", nullptr, nullptr,
     "a summary on standard error at the end, also when it is no\nterminal (and with --quiet)"},
    {"--hash", nullptr, nullptr, "the SHA-256 of every file read"},
    {"--explain", nullptr, nullptr,
     "the winning line's number and score (its tokens, wildcards\nincluded, as lines are ranked), and the "
     "next best line"},
    {"--toolchain", nullptr, nullptr,
     "what built each image, with its version and the evidence,\nread from its structure"},
    {"--only", nullptr, "VERDICTS",
     "only the records of these verdicts, joined by commas: named,\nunknown, not-pe, unreadable"},
    {"--include", nullptr, "PATTERN", "examine only the files that match one of these patterns"},
    {"--exclude", nullptr, "PATTERN", "leave out the files and folders that match (a folder is\nnot walked)"},
    {"--from-list", nullptr, "FILE", "the paths of FILE too, one a line (- for standard input)"},
    {"--null", "-0", nullptr, "the lists' paths end in NUL, as find -print0 writes them"},
    {"--help", "-h", nullptr, "this help"},
    {"--version", nullptr, nullptr, "the program's version"},
};
static_assert(std::size(kScanOptions) == kVersion + 1, "one declaration for each option");

constexpr const char* kUsage =
    "usage: vexa-scan [OPTIONS] PATH...\n"
    "       vexa-scan --help | --version\n"
    "\n"
    "Examines every file named and every file in the folders named, walked\n"
    "recursively, as vexa examines one, and writes one record a file:\n"
    "PATH: NAME, where NAME is the signature's name, Unknow!, or vexa's failure\n"
    "text for a file that is not a PE image.\n"
    "\n";

constexpr const char* kClosing =
    "\n"
    "A pattern of --include and --exclude: * is any bytes but /, ** as a whole\n"
    "part any parts, ? one byte but /, [a-z] and [!a-z] one byte of a class, \\\n"
    "makes the next byte stand for itself. One without / is matched against a\n"
    "file's or folder's name, one with / against its path as found and against\n"
    "its path below the PATH named (sub/* finds tree/sub/x.exe in tree); one\n"
    "that ends in / matches folders only.\n"
    "\n"
    "FIFOs, devices and sockets are skipped with a note, never opened. Exit status:\n"
    "0 when every file was read, 1 when some file or folder could not be, 2 for bad\n"
    "usage, a signature file that cannot be read, or output that cannot be written.\n";

constexpr unsigned kVerdicts[] = {kVerdictNamed, kVerdictUnknown, kVerdictNotPe, kVerdictUnreadable};

// "named,unknown": the verdicts' bits. False for a word of no verdict.
bool ParseVerdicts(std::string_view text, unsigned& bits, std::string& error) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view word =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        bool known = false;
        for (const unsigned verdict : kVerdicts) {
            if (word == VerdictWord(verdict)) {
                bits |= verdict;
                known = true;
            }
        }
        if (!known) {
            error = "--only takes named, unknown, not-pe and unreadable, joined by commas";
            return false;
        }
        if (comma == std::string_view::npos) return true;
        start = comma + 1;
    }
}

// Where a pattern goes wrong, or nullptr for one that is sound.
const char* PatternFault(std::string_view pattern) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] == '\\') {
            if (++k == pattern.size()) return "it ends in a lone \\";
        } else if (pattern[k] == '[' && !PathPatternClassCloses(pattern, k)) {
            return "a class opened by [ is never closed";
        }
    }
    return nullptr;
}

}  // namespace

const ToolProgram& ScanProgram() {
    static const ToolProgram program{"vexa-scan", kUsage, kClosing, kScanOptions, std::size(kScanOptions),
                                     false,       -1,     true};
    return program;
}

OptionsOutcome ParseScanOptions(const std::vector<std::string>& args, ScanOptions& options,
                                std::string& error) {
    std::vector<CommandItem> items;
    const OptionsOutcome read = ReadToolArguments(ScanProgram(), args, items, error);
    if (read != OptionsOutcome::Run) return read;
    bool formats_given = false;
    unsigned only = 0;
    std::vector<std::string> named;
    for (const CommandItem& item : items) {
        switch (item.option) {
            case kJson:
            case kCsv:
                if (formats_given) {
                    error = "--json and --csv exclude each other";
                    return OptionsOutcome::Usage;
                }
                formats_given = true;
                options.format = item.option == kJson ? ScanFormat::Json : ScanFormat::Csv;
                break;
            case kSignatures:
                if (item.value.empty()) {
                    error = "--signatures needs a file name";
                    return OptionsOutcome::Usage;
                }
                options.signatures = item.value;
                break;
            case kJobs: {
                std::uint64_t jobs = 0;
                if (!ParseWholeNumber(item.value, 1, 999999, jobs)) {
                    error = "--jobs needs a number from 1 to 999999";
                    return OptionsOutcome::Usage;
                }
                // Bounded with the default, by BoundedJobs, when the run starts.
                options.jobs = static_cast<std::size_t>(jobs);
                break;
            }
            case kUnordered: options.unordered = true; break;
            case kFollow: options.follow = true; break;
            case kQuiet: options.quiet = true; break;
            case kNoNotes: options.no_notes = true; break;
            case kSummary: options.summary = SummaryRule::Always; break;
            case kHash: options.hash = true; break;
            case kExplain: options.explain = true; break;
            case kOnly:
                if (!ParseVerdicts(item.value, only, error)) return OptionsOutcome::Usage;
                break;
            case kInclude:
            case kExclude:
                if (item.value.empty()) {
                    error = std::string(kScanOptions[item.option].name) + " needs a pattern";
                    return OptionsOutcome::Usage;
                }
                if (const char* fault = PatternFault(item.value)) {
                    error = std::string(kScanOptions[item.option].name) + " " + QuotedText(item.value) +
                            ": " + fault;
                    return OptionsOutcome::Usage;
                }
                (item.option == kInclude ? options.include : options.exclude).push_back(item.value);
                break;
            case kFromList:
                if (item.value.empty()) {
                    error = "--from-list needs a file name (- for standard input)";
                    return OptionsOutcome::Usage;
                }
                options.lists.push_back(item.value);
                break;
            case kNull: options.null_separated = true; break;
            case kToolchain: options.toolchain = true; break;
            default: named.push_back(item.value);
        }
    }
    if (only != 0) options.only = only;
    // The front end expanded the patterns of the command line; the lists'
    // paths are names.
    options.paths = std::move(named);
    if (options.paths.empty() && options.lists.empty()) {
        error = "no PATH given";
        return OptionsOutcome::Usage;
    }
    if (options.null_separated && options.lists.empty()) {
        error = "--null tells how the paths of a list end: it needs --from-list";
        return OptionsOutcome::Usage;
    }
    if (!StandardInputReadOnce(options.signatures, options.lists, error)) return OptionsOutcome::Usage;
    return OptionsOutcome::Run;
}

}  // namespace vexa
