// vexa-sigmake's command line: NAME, the samples, and after --against the
// files to compare the lines with.
#include "companion/machines.h"
#include "companion/options.h"
#include "companion/shown_text.h"
#include "companion/tool_front.h"
#include "sigmake/front.h"

namespace vexa {
namespace {

enum Option {
    kFromList,
    kMachine,
    kStrict,
    kMinFixed,
    kPastCode,
    kEndAtJump,
    kNextRoutine,
    kEndAtCall,
    kByToolchain,
    kMembers,
    kSignatures,
    kAgainst,
    kHelp,
    kVersion
};
// Each option once, with its line of --help.
constexpr KnownOption kOptions[] = {
    {"--from-list", nullptr, "FILE",
     "also take the samples named in FILE, one path a line (- for standard input)"},
    {"--machine", nullptr, "M",
     "keep only the samples of machine M (x86, x64, arm64, arm, ... or a number\nsuch as 1C4h); samples of "
     "several machines give lines per machine"},
    {"--strict", nullptr, nullptr, "stop when a sample cannot be read, instead of leaving it out"},
    {"--min-fixed", nullptr, "N",
     "leave out lines with fewer than N fixed bytes (default 8); a line that\nholds its routine whole to its "
     "jump counts the operands too"},
    {"--past-code", nullptr, nullptr, "also compare the bytes after the entry section's code, as they stand"},
    {"--end-at-jump", nullptr, nullptr,
     "end each sample's code after its first unconditional jump or return\nand the fill after it up to the "
     "next 16-byte boundary (the fill only\nwhere the routine alone has fewer fixed bytes than the minimum)"},
    {"--next-routine", nullptr, nullptr,
     "where the fill after the entry's first jump or return ends on the\n16-byte boundary, also decode the "
     "routine that the linker put there"},
    {"--end-at-call", nullptr, nullptr, "end each sample's code after its first call"},
    {"--by-toolchain", nullptr, nullptr,
     "group the samples by what built them, read from their structure, and\nmake each group's lines under "
     "that name (no NAME is given)"},
    {"--members", nullptr, "FILE", "write each printed line's name and its samples to FILE, tab-separated"},
    {"--signatures", nullptr, "FILE",
     "the signature file the lines are for (- for standard input): leave out\nlines that its lines beat, and "
     "tell with --against which of its lines\nthe new ones take from"},
    {"--against", nullptr, nullptr,
     "tell which files after it (folders are searched whole) each new line\nwould claim"},
    {"--help", "-h", nullptr, "this help"},
    {"--version", nullptr, nullptr, "the program's version"},
};
static_assert(std::size(kOptions) == kVersion + 1, "one declaration for each option");

constexpr const char* kUsage =
    "usage: vexa-sigmake [OPTION...] NAME [FILE|DIR...] [--against FILE|DIR...]\n"
    "       vexa-sigmake [OPTION...] --by-toolchain FILE|DIR...\n"
    "Prints one signature line for each start-up routine that the samples share. A DIR is read\n"
    "whole; files in it that are not PE images are skipped.\n";

constexpr const char* kClosing =
    "Exit status: 0 when lines were made from every sample, 1 when a sample could not be\n"
    "read (the lines of the others are printed), no line is left, no sample is found or\n"
    "--strict stops, 2 for bad usage, a file that cannot be read or written, or output\n"
    "that cannot be written.\n";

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
        case kByToolchain: options.by_toolchain = true; return true;
        default: break;
    }
    return true;
}

}  // namespace

const ToolProgram& MakerProgram() {
    static const ToolProgram program{"vexa-sigmake",      kUsage, kClosing,    kOptions,
                                     std::size(kOptions), true,   kByToolchain};
    return program;
}

OptionsOutcome ParseMakerOptions(const std::vector<std::string>& args, MakerOptions& options,
                                 std::string& error) {
    std::vector<CommandItem> items;
    const OptionsOutcome read = ReadToolArguments(MakerProgram(), args, items, error);
    if (read != OptionsOutcome::Run) return read;
    bool against = false, have_name = false;
    for (const CommandItem& item : items) {
        if (item.option >= 0) {
            if (!TakeOption(item, options, against, error)) return OptionsOutcome::Usage;
        } else if (against) {
            options.against.push_back(item.value);
        } else if (!have_name && !options.by_toolchain) {
            options.name = item.value;
            have_name = true;
        } else {
            options.samples.push_back(item.value);
        }
    }
    if (options.by_toolchain && (against || !options.signatures.empty())) {
        error = "--by-toolchain takes neither --against nor --signatures";
        return OptionsOutcome::Usage;
    }
    if (!have_name && !options.by_toolchain) {
        error = "no NAME for the lines";
        return OptionsOutcome::Usage;
    }
    if (options.samples.empty() && options.lists.empty()) {
        error = "no sample FILE or DIR";
        return OptionsOutcome::Usage;
    }
    if (against && options.against.empty()) {
        error = "--against needs at least one FILE or DIR";
        return OptionsOutcome::Usage;
    }
    if (!StandardInputReadOnce(options.signatures, options.lists, error)) return OptionsOutcome::Usage;
    return OptionsOutcome::Run;
}

}  // namespace vexa
