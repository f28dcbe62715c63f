// vexa-sigmake: derives signature lines from sample files and prints them
// on standard output, with a summary on standard error.
// Usage: vexa-sigmake [OPTION...] NAME [FILE|DIR...] [--against FILE|DIR...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "platform/tool_files.h"
#include "sigmake/sigmake.h"
#include "signature/signature.h"

namespace {

constexpr const char* kUsage =
    "usage: vexa-sigmake [OPTION...] NAME [FILE|DIR...] [--against FILE|DIR...]\n"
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
    "                    and the fill after it up to the next 16-byte boundary\n"
    "  --next-routine    where the fill after the entry's first jump or return ends on the\n"
    "                    16-byte boundary, also decode the routine that the linker put there\n"
    "  --end-at-call     end each sample's code after its first call\n"
    "  --members FILE    write each printed line's name and its samples to FILE, tab-separated\n"
    "  --signatures FILE the signature file the lines are for: leave out lines that its lines\n"
    "                    beat, and tell with --against which of its lines the new ones take from\n"
    "  --against ...     tell which files (folders are searched whole) each new line would claim\n"
    "  --help, --version\n";

struct Options {
    std::size_t min_fixed = vexa::kDefaultMinFixed;
    std::string name;
    std::vector<std::string> samples;
    std::vector<std::string> lists;
    std::vector<std::string> against;
    std::string members;
    std::string signatures;
    std::string machine_text;
    std::uint16_t machine = 0;
    bool has_machine = false;
    bool strict = false;
    bool help = false;
    bool version = false;
    vexa::MaskRules rules;
};

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void Say(const std::string& text) { std::cerr << "vexa-sigmake: " << text << "\n"; }

bool ParseCount(const std::string& text, std::size_t& value) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<std::size_t>(std::stoul(text));
    return value <= vexa::kCodeDumpSize;
}

// Empty when the command line is usable, else what is wrong with it.
std::string ParseOptions(int argc, char** argv, Options& options) {
    bool against = false, have_name = false, options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takes_value =
            !options_done && (arg == "--min-fixed" || arg == "--from-list" || arg == "--machine" ||
                              arg == "--members" || arg == "--signatures");
        if (takes_value && i + 1 >= argc) return arg + " needs a value";
        const std::string value = takes_value ? argv[i + 1] : "";
        if (takes_value) ++i;
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && (arg == "--help" || arg == "-h")) {
            options.help = true;
        } else if (!options_done && arg == "--version") {
            options.version = true;
        } else if (arg == "--min-fixed" && takes_value) {
            if (!ParseCount(value, options.min_fixed))
                return "--min-fixed takes a whole number from 0 to 32, not " + vexa::QuotedText(value);
        } else if (arg == "--from-list" && takes_value) {
            options.lists.push_back(value);
        } else if (arg == "--machine" && takes_value) {
            if (options.has_machine) return "--machine is given twice";
            if (!vexa::MachineOfOption(value, options.machine))
                return "--machine takes one of " + vexa::MachineOptionNames() +
                       " or a machine number such as 1C4h, not " + vexa::QuotedText(value);
            options.has_machine = true;
            options.machine_text = value;
        } else if (arg == "--members" && takes_value) {
            if (!options.members.empty()) return "--members is given twice";
            if (value.empty()) return "--members needs a file name";
            options.members = value;
        } else if (arg == "--signatures" && takes_value) {
            if (!options.signatures.empty()) return "--signatures is given twice";
            if (value.empty()) return "--signatures needs a file name";
            options.signatures = value;
        } else if (!options_done && arg == "--strict") {
            options.strict = true;
        } else if (!options_done && arg == "--past-code") {
            options.rules.past_code = true;
        } else if (!options_done && arg == "--end-at-jump") {
            options.rules.end_at_jump = true;
        } else if (!options_done && arg == "--next-routine") {
            options.rules.next_routine = true;
        } else if (!options_done && arg == "--end-at-call") {
            options.rules.end_at_call = true;
        } else if (!options_done && arg == "--against") {
            against = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return "no such option: " + vexa::QuotedText(arg);
        } else if (against) {
            options.against.push_back(arg);
        } else if (!have_name) {
            options.name = arg;
            have_name = true;
        } else {
            options.samples.push_back(arg);
        }
    }
    if (options.help || options.version) return "";
    if (!have_name) return "no NAME for the lines";
    if (options.samples.empty() && options.lists.empty()) return "no sample FILE or DIR";
    if (against && options.against.empty()) return "--against needs at least one FILE or DIR";
    return "";
}

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return std::string(text) + "h";
}

// The whole of a file, or of standard input for "-". False when it cannot
// be read.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& failure) {
    if (path == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        return true;
    }
    std::error_code error;
    if (std::filesystem::is_directory(vexa::PathOfName(path), error)) {
        failure = "is a directory";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        failure =
            std::filesystem::exists(vexa::PathOfName(path), error) ? "cannot be opened" : "no such file";
        return false;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) failure = "a read failed";
    return !failed;
}

// A file to compare the lines with, and its code.
struct AgainstFile {
    std::string path;
    vexa::CodeDump code{};
};

struct AgainstSet {
    std::vector<AgainstFile> files;  // read as PE images, sorted by path
    std::size_t not_pe = 0;          // files that are no PE images
};

// Reads the files and folders named after --against, each file's code
// only. False, with a message said, when one of them cannot be read.
bool ReadAgainst(const std::vector<std::string>& names, AgainstSet& set) {
    std::vector<std::string> paths;
    for (const std::string& name : names) {
        std::error_code error;
        if (!std::filesystem::exists(vexa::PathOfName(name), error)) {
            Say("--against " + vexa::ShownText(name) + ": no such file or folder");
            return false;
        }
        if (!std::filesystem::is_directory(vexa::PathOfName(name), error)) {
            paths.push_back(name);
            continue;
        }
        std::vector<std::string> unreadable;
        vexa::ListFolderFiles(name, paths, unreadable);
        if (!unreadable.empty()) {
            std::sort(unreadable.begin(), unreadable.end());
            Say("--against " + vexa::ShownText(unreadable.front()) + ": the folder cannot be read");
            return false;
        }
    }
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const std::string& path : paths) {
        vexa::Sample sample;
        std::string failure;
        vexa::SampleFailure kind = vexa::SampleFailure::None;
        if (vexa::ReadSample(path, sample, failure, kind)) {
            set.files.push_back(AgainstFile{path, sample.code});
        } else if (kind == vexa::SampleFailure::NotPeImage) {
            ++set.not_pe;
        } else {
            Say("--against " + vexa::ShownText(path) + ": " + failure);
            return false;
        }
    }
    return true;
}

// The samples, read. False when --strict stops the run.
bool ReadSamples(const Options& options, const std::vector<std::string>& listed,
                 std::vector<vexa::ReadSampleRecord>& records) {
    std::vector<std::string> unreadable_folders;
    const std::vector<vexa::SamplePath> paths =
        vexa::ExpandSamplePaths(options.samples, listed, unreadable_folders);
    std::size_t failed = unreadable_folders.size(), not_pe = 0, other_machines = 0;
    for (const std::string& folder : unreadable_folders)
        Say(vexa::ShownText(folder) + ": the folder cannot be read");
    for (const vexa::SamplePath& path : paths) {
        vexa::ReadSampleRecord record{path.path, {}};
        std::string failure;
        vexa::SampleFailure kind = vexa::SampleFailure::None;
        if (!vexa::ReadSample(path.path, record.sample, failure, kind)) {
            if (path.in_folder && kind == vexa::SampleFailure::NotPeImage) {
                ++not_pe;
            } else {
                Say(vexa::ShownText(path.path) + ": " + failure);
                ++failed;
            }
            continue;
        }
        if (options.has_machine && record.sample.machine != options.machine) {
            ++other_machines;
            continue;
        }
        records.push_back(std::move(record));
    }
    if (not_pe > 0) {
        Say("folders: skipped " +
            Plural(not_pe, "file that is not a PE image", "files that are not PE images"));
    }
    if (failed > 0 && options.strict) {
        Say("--strict: " + Plural(failed, "sample", "samples") + " could not be read, no line is made");
        return false;
    }
    if (failed > 0) Say("left out " + Plural(failed, "sample", "samples") + " that could not be read");
    if (other_machines > 0) {
        Say("--machine " + vexa::ShownText(options.machine_text) + ": left out " +
            Plural(other_machines, "sample", "samples") + " of other machines");
    }
    return true;
}

std::string Counts(const vexa::DerivedLine& line, std::size_t samples) {
    return Plural(samples, "sample", "samples") + ", " +
           Plural(vexa::TokenCount(line.code), "token", "tokens") + ", " +
           std::to_string(vexa::CountOfKind(line.code, vexa::TokenKind::Fixed)) + " fixed, " +
           std::to_string(vexa::CountOfKind(line.code, vexa::TokenKind::Operand)) +
           " wildcarded as operands, " +
           std::to_string(vexa::CountOfKind(line.code, vexa::TokenKind::Disagree)) + " by disagreement";
}

// A name read from the signature file, as a message shows it.
std::string FileLineName(const std::string& name) {
    if (name.size() <= vexa::kShownNameBytes) return vexa::QuotedText(name);
    return vexa::QuotedText(name.substr(0, vexa::kShownNameBytes)) + "...";
}

std::string UselessReason(const vexa::UselessLine& line, const std::string& signatures) {
    if (line.by_existing) {
        return "line " + std::to_string(line.by_number) + " of " + vexa::ShownText(signatures) + " (" +
               FileLineName(line.by_name) + ") matches wherever it does and scores more";
    }
    if (line.same_bytes) return "its bytes are those of " + vexa::QuotedText(line.by_name);
    return vexa::QuotedText(line.by_name) + " matches wherever it does and scores at least as much";
}

// The summary of each machine's clusters, and the printed lines on
// standard output. Gives the number of lines printed.
std::size_t PrintLines(const Options& options, const std::vector<vexa::ReadSampleRecord>& records,
                       const vexa::MadeLines& made) {
    const bool several = made.groups.size() > 1;
    for (const vexa::MachineGroup& group : made.groups) {
        const vexa::DecodeMode mode = vexa::DecodeModeOf(group.machine);
        if (mode == vexa::DecodeMode::BytesOnly) {
            Say("machine " + Hex(group.machine) +
                " is not decoded: lines keep the bytes on which the samples agree");
        }
        for (const std::size_t r : group.no_code)
            Say(vexa::ShownText(records[r].path) + ": no code at the entry point, left out");
        Say(std::string(several ? vexa::LineMachineName(group.machine) + ": " : "") +
            Plural(group.samples, "sample", "samples") + " (" + vexa::DecodeModeName(mode) + "), " +
            Plural(group.derived.size(), "cluster", "clusters"));
        for (std::size_t k = 0; k < group.derived.size(); ++k) {
            const vexa::DerivedLine& line = group.derived[k];
            const std::string counts = Counts(line, line.members.size());
            if (!line.kept) {
                Say("left out a line of " + counts + ": fewer than " + std::to_string(options.min_fixed) +
                    " fixed bytes would claim unrelated files");
            } else if (group.useless_index[k] != static_cast<std::size_t>(-1)) {
                Say("left out the line " + vexa::QuotedText(line.name) + " of " + counts + ": " +
                    UselessReason(made.useless[group.useless_index[k]], options.signatures));
            } else if (group.printed_index[k] != static_cast<std::size_t>(-1)) {
                const vexa::MadeLine& printed = made.printed[group.printed_index[k]];
                Say(vexa::ShownText(printed.derived.name) + ": " + counts +
                    (line.members.size() == 1
                         ? "; from a single sample: nothing shows which bytes other builds change"
                         : ""));
            }
        }
    }
    for (const vexa::MadeLine& line : made.printed) {
        const std::string text = vexa::SignatureFileLine(line.derived);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    return made.printed.size();
}

bool WriteMembers(std::FILE* file, const std::vector<vexa::ReadSampleRecord>& records,
                  const vexa::MadeLines& made) {
    std::string text;
    for (const vexa::MadeLine& line : made.printed) {
        for (const std::size_t r : line.samples) {
            text += vexa::ShownText(line.derived.name) + "\t" + vexa::ShownText(records[r].path) + "\n";
        }
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

void TellAgainst(const AgainstSet& set, const vexa::MadeLines& made,
                 const std::vector<vexa::FileLineRef>& file_winners, bool with_signatures) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const vexa::FileLineRef no_line;
    // Per printed line, its files: each file's index, and the number of the
    // line of the signature file that named it before, or 0.
    std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> claims(made.printed.size());
    std::size_t claimed = 0;
    for (std::size_t f = 0; f < set.files.size(); ++f) {
        const vexa::FileLineRef& before = f < file_winners.size() ? file_winners[f] : no_line;
        const std::size_t winner = vexa::WinningLine(made.printed, before, set.files[f].code);
        if (winner == kNone) continue;
        claims[winner].emplace_back(before.number, f);
        ++claimed;
    }
    Say("against " + Plural(set.files.size() + set.not_pe, "file", "files") + " (" +
        std::to_string(set.not_pe) +
        (set.not_pe == 1 ? " not read as a PE image): " : " not read as PE images): ") +
        std::to_string(claimed) + " claimed");
    for (std::size_t k = 0; k < made.printed.size(); ++k) {
        std::vector<std::pair<std::uint64_t, std::size_t>>& files = claims[k];
        const std::string name = vexa::ShownText(made.printed[k].derived.name);
        if (!with_signatures) {
            Say(name + ": claims " + Plural(files.size(), "file", "files"));
            for (const auto& file : files) Say("  " + vexa::ShownText(set.files[file.second].path));
            continue;
        }
        // Files named before first, by the line that named them, then the
        // newly named ones; each group in path order.
        std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return a.first != 0 && (b.first == 0 || a.first < b.first);
        });
        std::size_t newly = 0;
        for (const auto& file : files) newly += file.first == 0 ? 1 : 0;
        Say(name + ": claims " + Plural(files.size(), "file", "files") + ": " +
            std::to_string(files.size() - newly) + " taken from existing lines, " + std::to_string(newly) +
            " newly named");
        for (std::size_t i = 0; i < files.size();) {
            std::size_t j = i;
            while (j < files.size() && files[j].first == files[i].first) ++j;
            const std::string count = Plural(j - i, "file", "files");
            if (files[i].first == 0) {
                Say("  " + count + " newly named:");
            } else {
                Say("  " + count + " taken from line " + std::to_string(files[i].first) + " (" +
                    FileLineName(file_winners[files[i].second].name) + "):");
            }
            for (; i < j; ++i) Say("    " + vexa::ShownText(set.files[files[i].second].path));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    vexa::UseBinaryStandardStreams();
    Options options;
    const std::string wrong = ParseOptions(argc, argv, options);
    if (!wrong.empty()) {
        Say(wrong);
        std::cerr << kUsage;
        return 2;
    }
    if (options.help) {
        std::cout << kUsage;
        return 0;
    }
    if (options.version) {
        std::cout << "vexa-sigmake " << VEXA_RELEASE << "\n";
        return 0;
    }
    if (const char* problem = vexa::NameProblem(options.name)) {
        Say("cannot use the name " + vexa::QuotedText(options.name) + ": " + problem);
        return 1;
    }

    // Everything the run reads besides the samples is read first, so that
    // a wrong name stops it before any line is printed.
    std::vector<std::string> listed;
    for (const std::string& list : options.lists) {
        std::string text, failure;
        if (!ReadWholeFile(list, text, failure)) {
            Say("--from-list " + vexa::ShownText(list) + ": " + failure);
            return 1;
        }
        const std::vector<std::string> paths = vexa::ListedPaths(text);
        listed.insert(listed.end(), paths.begin(), paths.end());
    }
    if (!options.signatures.empty()) {
        // Read whole only once the candidates are known; refused here
        // when it is plainly not there.
        std::error_code error;
        const char* failure = std::filesystem::is_directory(vexa::PathOfName(options.signatures), error)
                                  ? "is a directory"
                              : !vexa::FileExists(options.signatures) ? "no such file"
                                                                      : nullptr;
        if (failure != nullptr) {
            Say("--signatures " + vexa::ShownText(options.signatures) + ": " + failure);
            return 1;
        }
    }
    AgainstSet against;
    if (!options.against.empty() && !ReadAgainst(options.against, against)) return 1;
    std::FILE* members = nullptr;
    if (!options.members.empty()) {
        std::error_code error;
        members = std::filesystem::is_directory(vexa::PathOfName(options.members), error)
                      ? nullptr
                      : std::fopen(options.members.c_str(), "wb");
        if (members == nullptr) {
            Say("--members " + vexa::ShownText(options.members) + ": " +
                (std::filesystem::is_directory(vexa::PathOfName(options.members), error)
                     ? "is a directory"
                     : "cannot be written"));
            return 1;
        }
    }

    std::vector<vexa::ReadSampleRecord> records;
    if (!ReadSamples(options, listed, records)) {
        if (members != nullptr) std::fclose(members);
        return 1;
    }
    vexa::MadeLines made = vexa::DeriveMachineLines(options.name, records, options.rules, options.min_fixed);
    vexa::SignatureFileVerdict verdict;
    if (!options.signatures.empty()) {
        std::vector<vexa::SignatureLine> candidates;
        for (const vexa::CandidateLine& candidate : made.candidates) candidates.push_back(candidate.parsed);
        std::vector<vexa::CodeDump> codes;
        for (const AgainstFile& file : against.files) codes.push_back(file.code);
        std::string failure;
        if (!vexa::ScanSignatureFile(options.signatures, candidates, codes, verdict, failure)) {
            Say("--signatures " + vexa::ShownText(options.signatures) + ": " + failure);
            if (members != nullptr) std::fclose(members);
            return 1;
        }
    }
    vexa::ChooseLines(made, verdict.beats);
    const std::size_t printed = PrintLines(options, records, made);
    if (members != nullptr && !WriteMembers(members, records, made)) {
        Say("--members " + vexa::ShownText(options.members) + ": the file could not be written");
        return 1;
    }
    if (printed == 0) {
        Say("no line is left");
        return 1;
    }
    if (!options.against.empty()) TellAgainst(against, made, verdict.winners, !options.signatures.empty());
    return 0;
}
