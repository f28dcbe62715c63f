// vexa-scan's command line.
#include "companion/options.h"
#include "platform/tool_io.h"
#include "scan/scan_run.h"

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
    kOnly,
    kInclude,
    kExclude,
    kFromList,
    kNull,
    kHelp,
    kVersion
};
constexpr KnownOption kOptions[] = {
    {"--json", nullptr, false},   {"--csv", nullptr, false},       {"--signatures", nullptr, true},
    {"--jobs", nullptr, true},    {"--unordered", nullptr, false}, {"--follow", nullptr, false},
    {"--quiet", "-q", false},     {"--no-notes", nullptr, false},  {"--summary", nullptr, false},
    {"--hash", nullptr, false},   {"--explain", nullptr, false},   {"--only", nullptr, true},
    {"--include", nullptr, true}, {"--exclude", nullptr, true},    {"--from-list", nullptr, true},
    {"--null", "-0", false},      {"--help", "-h", false},         {"--version", nullptr, false},
};

struct VerdictName {
    const char* name;
    unsigned bit;
};
constexpr VerdictName kVerdicts[] = {
    {"named", kVerdictNamed},
    {"unknown", kVerdictUnknown},
    {"not-pe", kVerdictNotPe},
    {"unreadable", kVerdictUnreadable},
};

// "named,unknown": the verdicts' bits. False for a word of no verdict.
bool ParseVerdicts(std::string_view text, unsigned& bits, std::string& error) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const std::string_view word =
            text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        bool known = false;
        for (const VerdictName& verdict : kVerdicts) {
            if (word == verdict.name) {
                bits |= verdict.bit;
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

}  // namespace

OptionsOutcome ParseScanOptions(const std::vector<std::string>& args, ScanOptions& options,
                                std::string& error) {
    std::vector<CommandItem> items;
    if (!ParseCommandLine(args, kOptions, std::size(kOptions), items, error)) return OptionsOutcome::Usage;
    bool formats_given = false;
    unsigned only = 0;
    std::vector<std::string> named;
    for (const CommandItem& item : items) {
        switch (item.option) {
            case kHelp: return OptionsOutcome::Help;
            case kVersion: return OptionsOutcome::Version;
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
                    error = std::string(kOptions[item.option].name) + " needs a pattern";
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
            default: named.push_back(item.value);
        }
    }
    if (only != 0) options.only = only;
    // Patterns on the command line are the program's to expand where the
    // system's shells leave them (Windows); the lists' paths are names.
    options.paths = ExpandArgumentPatterns(named);
    if (options.paths.empty() && options.lists.empty()) {
        error = "no PATH given";
        return OptionsOutcome::Usage;
    }
    // Standard input is read once, whole: by one option only.
    std::size_t readers = options.signatures == "-" ? 1u : 0u;
    for (const std::string& list : options.lists) readers += list == "-" ? 1u : 0u;
    if (readers > 1) {
        error = options.signatures == "-" ? "--signatures - and --from-list - would both read standard input"
                                          : "--from-list - is given twice: standard input is read once";
        return OptionsOutcome::Usage;
    }
    return OptionsOutcome::Run;
}

}  // namespace vexa
