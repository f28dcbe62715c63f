// vexa-scan's command line.
#include "companion/options.h"
#include "scan/scan_run.h"

namespace vexa {
namespace {

enum Option { kJson, kCsv, kSignatures, kJobs, kUnordered, kFollow, kQuiet, kHelp, kVersion };
constexpr OptionSpec kOptions[] = {
    {"--json", nullptr, false}, {"--csv", nullptr, false},       {"--signatures", nullptr, true},
    {"--jobs", nullptr, true},  {"--unordered", nullptr, false}, {"--follow", nullptr, false},
    {"--quiet", "-q", false},   {"--help", "-h", false},         {"--version", nullptr, false},
};

}  // namespace

OptionsOutcome ParseScanOptions(const std::vector<std::string>& args, ScanOptions& options,
                                std::string& error) {
    std::vector<CommandItem> items;
    if (!ParseCommandLine(args, kOptions, std::size(kOptions), items, error)) return OptionsOutcome::Usage;
    bool formats_given = false;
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
            default: options.paths.push_back(item.value);
        }
    }
    if (options.paths.empty()) {
        error = "no PATH given";
        return OptionsOutcome::Usage;
    }
    return OptionsOutcome::Run;
}

}  // namespace vexa
