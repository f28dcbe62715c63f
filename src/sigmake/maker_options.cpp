// vexa-sigmake's command line: NAME, the samples, and after --against the
// files to compare the lines with.
#include "companion/machines.h"
#include "companion/options.h"
#include "companion/shown_text.h"
#include "sigmake/front.h"

namespace vexa {
namespace {

enum Option {
    kMinFixed,
    kFromList,
    kMachine,
    kMembers,
    kSignatures,
    kStrict,
    kPastCode,
    kEndAtJump,
    kNextRoutine,
    kEndAtCall,
    kAgainst,
    kHelp,
    kVersion,
    kByToolchain
};
constexpr KnownOption kOptions[] = {
    {"--min-fixed", nullptr, true},    {"--from-list", nullptr, true},     {"--machine", nullptr, true},
    {"--members", nullptr, true},      {"--signatures", nullptr, true},    {"--strict", nullptr, false},
    {"--past-code", nullptr, false},   {"--end-at-jump", nullptr, false},  {"--next-routine", nullptr, false},
    {"--end-at-call", nullptr, false}, {"--against", nullptr, false},      {"--help", "-h", false},
    {"--version", nullptr, false},     {"--by-toolchain", nullptr, false},
};

// One option's meaning; false with the error.
bool TakeOption(const CommandItem& item, MakerOptions& options, bool& against, std::string& error) {
    const std::string& value = item.value;
    switch (item.option) {
        case kMinFixed: {
            std::uint64_t count = 0;
            if (!ParseWholeNumber(value, 0, kCodeDumpSize, count)) {
                error = "--min-fixed takes a whole number from 0 to 32, not " + QuotedText(value);
                return false;
            }
            options.min_fixed = static_cast<std::size_t>(count);
            return true;
        }
        case kFromList: options.lists.push_back(value); return true;
        case kMachine:
            if (options.has_machine) {
                error = "--machine is given twice";
                return false;
            }
            if (!MachineOfOption(value, options.machine)) {
                error = "--machine takes one of " + MachineOptionNames() +
                        " or a machine number such as 1C4h, not " + QuotedText(value);
                return false;
            }
            options.has_machine = true;
            options.machine_text = value;
            return true;
        case kMembers:
        case kSignatures: {
            std::string& file = item.option == kMembers ? options.members : options.signatures;
            const char* name = kOptions[item.option].name;
            if (!file.empty()) {
                error = std::string(name) + " is given twice";
                return false;
            }
            if (value.empty()) {
                error = std::string(name) + " needs a file name";
                return false;
            }
            file = value;
            return true;
        }
        case kStrict: options.strict = true; return true;
        case kPastCode: options.rules.past_code = true; return true;
        case kEndAtJump: options.rules.end_at_jump = true; return true;
        case kNextRoutine: options.rules.next_routine = true; return true;
        case kEndAtCall: options.rules.end_at_call = true; return true;
        case kAgainst: against = true; return true;
        case kHelp: options.help = true; return true;
        case kVersion: options.version = true; return true;
        case kByToolchain: options.by_toolchain = true; return true;
        default: break;
    }
    return true;
}

}  // namespace

bool ParseMakerOptions(const std::vector<std::string>& args, MakerOptions& options, std::string& error) {
    std::vector<CommandItem> items;
    if (!ParseCommandLine(args, kOptions, std::size(kOptions), items, error)) return false;
    bool against = false, have_name = false;
    for (const CommandItem& item : items) {
        if (item.option >= 0) {
            if (!TakeOption(item, options, against, error)) return false;
        } else if (against) {
            options.against.push_back(item.value);
        } else if (!have_name && !options.by_toolchain) {
            options.name = item.value;
            have_name = true;
        } else {
            options.samples.push_back(item.value);
        }
    }
    if (options.help || options.version) return true;
    if (options.by_toolchain && (against || !options.signatures.empty())) {
        error = "--by-toolchain takes neither --against nor --signatures";
        return false;
    }
    if (!have_name && !options.by_toolchain) {
        error = "no NAME for the lines";
        return false;
    }
    if (options.samples.empty() && options.lists.empty()) {
        error = "no sample FILE or DIR";
        return false;
    }
    if (against && options.against.empty()) {
        error = "--against needs at least one FILE or DIR";
        return false;
    }
    return true;
}

}  // namespace vexa
