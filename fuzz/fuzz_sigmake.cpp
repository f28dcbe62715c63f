// Drives the signature maker's derivation on one input: the bytes after a
// "--VEXA.SIG--" line are an existing signature file, the bytes before it
// are cut at every sample separator into up to sixteen sample files, spread
// over a few nested folders, each read as the tool reads it. The samples of
// each machine are derived into lines, and the folders are taken whole as
// the tool takes them, samples of all machines at once. Beyond "no crash",
// it checks what every derivation must give, and aborts when it does not.
// An input that begins with "--ARGS" and a line end is a command line for
// the option reader alone; one that begins with "--MAKE" and a line end is
// the maker's whole run, from its command line, in a tree of files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "companion/exit_status.h"
#include "companion/machines.h"
#include "companion/options.h"
#include "companion/path_lists.h"
#include "companion/shown_text.h"
#include "fuzz_check.h"
#include "fuzz_command.h"
#include "fuzz_input.h"
#include "fuzz_tree.h"
#include "platform/tool_io.h"
#include "sigmake/front.h"
#include "sigmake/sigmake.h"
#include "signature/signature.h"

namespace {

constexpr std::size_t kMostSamples = 16;

// Where sample k goes: folders of different depths, so that the sorted
// walk of a folder tree is part of what is fuzzed.
std::string SamplePath(std::size_t k) {
    static const char* const kFolders[] = {"set/", "set/a/", "set/a/deeper/", "set/b/"};
    return std::string(kFolders[k % 4]) + "sample" + std::to_string(k) + ".exe";
}

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

void WriteWhole(const std::string& name, std::string_view bytes) {
    FILE* file = std::fopen(name.c_str(), "wb");
    Require(file != nullptr, "the sample files can be written");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

std::string Lines(const std::vector<vexa::DerivedLine>& lines) {
    std::string text;
    for (const vexa::DerivedLine& line : lines) {
        text += line.kept ? vexa::SignatureFileLine(line) : "-" + vexa::TokenText(line.code) + "\n";
    }
    return text;
}

void CheckLines(const std::vector<vexa::DerivedLine>& lines, const std::vector<vexa::Sample>& samples,
                std::size_t min_fixed) {
    std::vector<bool> seen(samples.size(), false);
    for (const vexa::DerivedLine& line : lines) {
        const std::size_t tokens = vexa::TokenCount(line.code);
        const std::size_t fixed = vexa::CountOfKind(line.code, vexa::TokenKind::Fixed);
        Require(tokens <= vexa::kCodeDumpSize, "a line has at most 32 tokens");
        Require(fixed + vexa::CountOfKind(line.code, vexa::TokenKind::Operand) +
                        vexa::CountOfKind(line.code, vexa::TokenKind::Disagree) ==
                    tokens,
                "every token is fixed, an operand or a disagreement");
        Require(tokens == 0 || line.code.kind[tokens - 1] == vexa::TokenKind::Fixed,
                "a line ends in a fixed byte");
        Require(line.kept == (vexa::LineWeight(line.code) >= min_fixed && fixed > 0),
                "a line is kept exactly when fixed enough");
        Require(vexa::LineWeight(line.code) >= fixed,
                "the operands of a whole routine only add to its weight");
        for (const std::size_t member : line.members) {
            Require(member < samples.size() && !seen[member], "every sample is in one cluster");
            seen[member] = true;
        }
        if (!line.kept) continue;
        std::string text = vexa::SignatureFileLine(line);
        Require(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0, "a line ends in CR LF");
        text.resize(text.size() - 2);
        Require(text.find_first_of("\r\x1A") == std::string::npos, "a line holds no line end and no 1Ah");
        const std::optional<vexa::SignatureLine> parsed = vexa::ParseSignatureLine(text);
        Require(parsed.has_value() && parsed->Name == line.name && parsed->TokenCount == tokens,
                "a line reads back as its name and tokens");
        // The line names every sample it was made from, with its whole
        // token count, by the report's own matching.
        for (const std::size_t member : line.members) {
            vexa::SignaturePattern pattern;
            pattern.fill(' ');
            vexa::BuildSignaturePattern(*parsed, samples[member].code, pattern);
            Require(vexa::MatchCount(*parsed, pattern, samples[member].code) == tokens,
                    "a line matches each of its samples");
        }
    }
    for (const bool s : seen) Require(s, "every sample is in one cluster");
}

}  // namespace

std::string Printed(const vexa::MadeLines& made) {
    std::string text;
    for (const vexa::MadeLine& line : made.printed) text += vexa::SignatureFileLine(line.derived);
    return text;
}

// The signature file's lines read plainly, whole, by the rules of the
// report: 1Ah ends the data, CR or CR LF ends a line.
struct PlainLine {
    vexa::SignatureLine line;
    std::uint64_t number = 0;
};

std::vector<PlainLine> PlainLines(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    std::vector<PlainLine> lines;
    std::uint64_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\r', pos);
        if (end == std::string_view::npos) end = text.size();
        ++number;
        std::optional<vexa::SignatureLine> parsed = vexa::ParseSignatureLine(text.substr(pos, end - pos));
        if (parsed) lines.push_back(PlainLine{std::move(*parsed), number});
        pos = end + 1;
        if (end < text.size() && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return lines;
}

std::uint64_t Score(const vexa::SignatureLine& line, const vexa::CodeDump& code) {
    vexa::SignaturePattern pattern;
    pattern.fill(' ');
    vexa::BuildSignaturePattern(line, code, pattern);
    return vexa::MatchCount(line, pattern, code);
}

// The one reading of the signature file agrees with the plain reading:
// the first line that beats each candidate, and the line that names each
// code.
void CheckVerdict(const vexa::SignatureFileVerdict& verdict,
                  const std::vector<vexa::SignatureLine>& candidates,
                  const std::vector<vexa::CodeDump>& codes, const std::vector<PlainLine>& plain) {
    Require(verdict.beats.size() == candidates.size() && verdict.winners.size() == codes.size(),
            "a verdict for every candidate and every code");
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        vexa::FileLineRef first;
        for (const PlainLine& line : plain) {
            if (!vexa::BeatsWhereverItMatches(line.line, candidates[c], true)) continue;
            first = vexa::FileLineRef{line.number, line.line.TokenCount,
                                      line.line.Name.substr(0, vexa::kShownNameBytes + 1)};
            break;
        }
        Require(verdict.beats[c].number == first.number && verdict.beats[c].name == first.name,
                "the first line that beats a candidate is the one the plain reading finds");
    }
    for (std::size_t f = 0; f < codes.size(); ++f) {
        vexa::FileLineRef best;
        for (const PlainLine& line : plain) {
            const std::uint64_t count = Score(line.line, codes[f]);
            if (count > best.count)
                best = vexa::FileLineRef{line.number, count,
                                         line.line.Name.substr(0, vexa::kShownNameBytes + 1)};
        }
        Require(verdict.winners[f].number == best.number && verdict.winners[f].count == best.count &&
                    verdict.winners[f].name == best.name,
                "the line that names a code is the one the plain reading finds");
    }
}

// The whole run's choice of lines over the folders: every sample in one
// cluster of its machine, every printed line reads back, matches its
// samples and is beaten by no line before it nor by a line of the
// signature file, and the order of the samples changes no line.
void CheckBulk(const std::vector<std::string>& written, bool has_signatures,
               const std::vector<PlainLine>& plain) {
    std::vector<std::string> unreadable;
    const std::vector<vexa::SamplePath> paths = vexa::ExpandSamplePaths({"set"}, {}, unreadable);
    Require(unreadable.empty(), "the sample folders are read whole");
    std::vector<std::string> expected = written;
    std::sort(expected.begin(), expected.end());
    Require(paths.size() == expected.size(), "the folders hold every sample written");
    for (std::size_t k = 0; k < paths.size(); ++k) {
        Require(paths[k].path == expected[k] && paths[k].in_folder,
                "the folders give the samples in sorted order");
    }
    std::vector<vexa::ReadSampleRecord> records;
    std::vector<vexa::CodeDump> codes;
    for (const vexa::SamplePath& path : paths) {
        vexa::ReadSampleRecord record{path.path, {}};
        std::string failure;
        vexa::SampleFailure kind = vexa::SampleFailure::None;
        if (vexa::ReadSample(path.path, record.sample, failure, kind)) {
            Require(kind == vexa::SampleFailure::None, "a read sample has no failure");
            codes.push_back(record.sample.code);
            records.push_back(record);
        } else {
            Require(!failure.empty() && kind != vexa::SampleFailure::None, "a refused sample says why");
        }
    }
    for (const std::size_t min_fixed : {std::size_t{0}, vexa::kMinFixedBytes}) {
        vexa::MadeLines made = vexa::DeriveMachineLines("Fuzz", records, vexa::MaskRules{}, min_fixed);
        std::vector<vexa::SignatureLine> candidates;
        for (const vexa::CandidateLine& candidate : made.candidates) candidates.push_back(candidate.parsed);
        vexa::SignatureFileVerdict verdict;
        if (has_signatures) {
            vexa::SignatureFile sig;
            Require(vexa::OpenSignatureFileAt(sig, "own.sig"), "the signature file opens");
            Require(vexa::ScanSignatureFile(sig, candidates, codes, verdict), "the signature file is read");
            CheckVerdict(verdict, candidates, codes, plain);
        }
        vexa::ChooseLines(made, verdict.beats);
        std::vector<int> seen(records.size(), 0);
        for (const vexa::MachineGroup& group : made.groups) {
            for (const std::size_t r : group.no_code) seen[r] += 1;
            for (const std::vector<std::size_t>& samples : group.derived_samples) {
                for (const std::size_t r : samples) {
                    Require(records[r].sample.machine == group.machine,
                            "a cluster holds samples of its machine");
                    seen[r] += 1;
                }
            }
        }
        for (const int s : seen) Require(s == 1, "every sample is in one cluster or has no code");
        std::size_t joined = 0;
        for (const vexa::MachineGroup& group : made.groups) {
            for (const std::size_t j : group.joined_index)
                joined += j != static_cast<std::size_t>(-1) ? 1 : 0;
        }
        Require(made.printed.size() + made.useless.size() + joined == made.candidates.size(),
                "every candidate is printed, left out or joins a printed line");
        for (std::size_t k = 0; k < made.printed.size(); ++k) {
            const vexa::MadeLine& line = made.printed[k];
            std::string text = vexa::SignatureFileLine(line.derived);
            text.resize(text.size() - 2);
            const std::optional<vexa::SignatureLine> parsed = vexa::ParseSignatureLine(text);
            Require(parsed.has_value() && parsed->Name == line.derived.name &&
                        parsed->TokenCount == line.parsed.TokenCount,
                    "a printed line reads back as its name and tokens");
            for (const std::size_t r : line.samples) {
                Require(made.groups.size() < 2 || line.derived.name.find(vexa::LineMachineName(
                                                      records[r].sample.machine)) != std::string::npos,
                        "with several machines a line's name says the machine of each of its samples");
            }
            for (std::size_t e = 0; e < k; ++e) {
                Require(!vexa::BeatsWhereverItMatches(made.printed[e].parsed, line.parsed, false),
                        "no printed line is beaten by an earlier one wherever it matches");
            }
            for (const PlainLine& old : plain) {
                Require(!vexa::BeatsWhereverItMatches(old.line, line.parsed, true),
                        "no printed line is beaten by a line of the signature file wherever it matches");
            }
            // Each of its samples is named by a new line, unless a line of
            // the signature file scores more for it.
            for (const std::size_t r : line.samples) {
                const vexa::FileLineRef before = has_signatures ? verdict.winners[r] : vexa::FileLineRef{};
                const std::size_t winner = vexa::WinningLine(made.printed, before, records[r].sample.code);
                Require(winner != static_cast<std::size_t>(-1) || before.count > line.parsed.TokenCount,
                        "a line's own sample is named by a new line");
            }
        }
        for (const vexa::UselessLine& useless : made.useless) {
            Require(useless.by_existing ? useless.by_number > 0 : !useless.by_name.empty(),
                    "a line left out says which line beats it");
        }
        std::vector<vexa::ReadSampleRecord> reversed(records.rbegin(), records.rend());
        vexa::MadeLines again = vexa::DeriveMachineLines("Fuzz", reversed, vexa::MaskRules{}, min_fixed);
        vexa::ChooseLines(again, verdict.beats);
        Require(Printed(again) == Printed(made), "the order of the samples changes no printed line");
    }
}

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vexa_fuzz::KeepSanitizerReports();
    Require(vexa_fuzz::WorkInOwnFolder("vexa-sigmake-fuzz"), "a temporary directory can be made and entered");
    return 0;
}

// The maker's command line, read by the companion programs' one parser: an
// input that begins with "--ARGS" and a line end is the arguments, cut at
// NUL bytes.
void CheckMakerOptions(std::string_view bytes) {
    const std::vector<std::string> args = vexa_fuzz::ArgumentsAtNul(bytes);
    vexa::MakerOptions options;
    std::string error;
    const vexa::OptionsOutcome outcome = vexa::ParseMakerOptions(args, options, error);
    if (outcome == vexa::OptionsOutcome::Usage) {
        Require(!error.empty() && error.find('\n') == std::string::npos, "a usage error is one line");
        return;
    }
    if (outcome != vexa::OptionsOutcome::Run) return;
    Require(!options.samples.empty() || !options.lists.empty(), "a run has samples");
    Require(options.min_fixed <= vexa::kCodeDumpSize, "the minimum fits the dump");
    Require(options.samples.size() + options.against.size() < args.size(),
            "the name is an argument of its own");
}

// The maker's whole run, from its command line: after "--MAKE" and a line
// end, a line of choice digits, a TAB and the arguments cut at TABs, then
// the lines of a tree of files (fuzz_tree.h) in which the run takes place.
// The first digit (mod 5) chooses where standard output goes; an odd second
// one puts standard input on the tree's file "stdin", else on /dev/null.
namespace maker {

constexpr const char* kProgram = "vexa-sigmake";

struct Choices {
    vexa_fuzz::OutputTarget target = vexa_fuzz::OutputTarget::File;
    bool standard_input = false;
};

// What one run left: its status, its standard output (captured, or the
// file's bytes), its standard error and the members file, when asked for.
struct Outcome {
    int status = 0;
    std::string out;
    std::string errors;
    std::string members;
};

// Every path the run names stays in the tree and reads without waiting:
// the samples, the lists and the paths in them, the files to compare with,
// the members file and the signature file. `listed`: the paths in the
// lists, read before the run, which may write over a list.
bool StaysInTree(const vexa::MakerOptions& options, const std::string& standard_input,
                 std::vector<std::string>& listed) {
    std::vector<std::string> paths = options.samples;
    paths.insert(paths.end(), options.against.begin(), options.against.end());
    if (!options.members.empty()) paths.push_back(options.members);
    if (!options.signatures.empty()) paths.push_back(options.signatures);
    for (const std::string& list : options.lists) {
        if (list != "-" && !vexa_fuzz::SafeInTree(list)) return false;
        const std::string name = list == "-" ? standard_input : list;
        const std::string text = name.empty() ? std::string() : vexa_fuzz::ReadBack(name);
        const std::vector<std::string> in_list = vexa::PathsOfList(text, false);
        listed.insert(listed.end(), in_list.begin(), in_list.end());
    }
    paths.insert(paths.end(), listed.begin(), listed.end());
    for (const std::string& path : paths) {
        if (!vexa_fuzz::SafeInTree(path)) return false;
    }
    return true;
}

// The tree built afresh, and entered: the paths of a run are relative to
// it.
std::filesystem::path Plant(const std::filesystem::path& root, std::string_view tree) {
    const std::filesystem::path folder = vexa_fuzz::FreshTree(root);
    vexa_fuzz::BuildTree(folder, tree);
    Require(chdir(folder.c_str()) == 0, "the tree can be entered");
    return folder;
}

// One run in a tree built afresh, with the process's streams on files:
// standard output on `target`, or captured (and on /dev/null) when
// `captured`. False when the streams could not be put in place.
bool RunOnce(const vexa::MakerOptions& options, std::string_view tree, const std::string& input,
             vexa_fuzz::OutputTarget target, bool captured, Outcome& outcome) {
    const std::filesystem::path& root = vexa_fuzz::TreeRoot();
    Plant(root, tree);
    const std::string output_file = (root / "out").string();
    const std::string error_file = (root / "err").string();
    std::error_code error;
    std::filesystem::remove(output_file, error);
    vexa_fuzz::Streams streams;
    const bool redirected = vexa_fuzz::Redirect(
        streams, input, captured ? vexa_fuzz::OutputTarget::Null : target, output_file, error_file);
    if (redirected) {
        vexa::PrepareToolStreams();
        vexa::ToolOutput out;
        out.program = kProgram;
        if (captured) out.capture = &outcome.out;
        outcome.status = vexa::RunMaker(options, out);
    }
    vexa_fuzz::Restore(streams);
    vexa::PrepareToolStreams();
    if (!redirected) return false;
    if (!captured) outcome.out = vexa_fuzz::ReadBack(output_file);
    outcome.errors = vexa_fuzz::ReadBack(error_file);
    if (!options.members.empty()) outcome.members = vexa_fuzz::ReadBack(options.members);
    return true;
}

// Every message is one line of the program's.
void CheckMessages(const std::string& errors) {
    const std::string prefix = std::string(kProgram) + ": ";
    std::size_t at = 0;
    while (at < errors.size()) {
        const std::size_t end = errors.find('\n', at);
        Require(end != std::string::npos, "every message ends its line");
        Require(errors.compare(at, prefix.size(), prefix) == 0 && end > at + prefix.size(),
                "every message is the program's, with its name");
        at = end + 1;
    }
}

// The printed lines: each one a signature line, ended by CR LF. Gives
// their names as messages and the members file show them.
std::set<std::string> PrintedNames(const std::string& out, const std::string& name) {
    std::set<std::string> names;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = out.find("\r\n", at);
        Require(end != std::string::npos, "every printed line ends in CR LF");
        const std::optional<vexa::SignatureLine> parsed = vexa::ParseSignatureLine(out.substr(at, end - at));
        Require(parsed.has_value() && parsed->TokenCount > 0, "every printed line is a signature line");
        Require(parsed->Name.compare(0, name.size(), name) == 0, "a printed line's name begins with NAME");
        Require(names.insert(vexa::ShownText(parsed->Name)).second, "no two printed lines have one name");
        at = end + 2;
    }
    return names;
}

// The members of a run that made lines: one line a sample, its line's
// name and its path, every printed line with a sample, each sample a file
// there that reads as a sample of the machine asked for, and in one line
// only.
void CheckMembers(const vexa::MakerOptions& options, const std::string& members,
                  const std::set<std::string>& names, const std::vector<std::string>& listed) {
    std::vector<std::string> unreadable;
    std::multimap<std::string, std::string> shown;  // shown path: the paths that show so
    for (const vexa::SamplePath& path : vexa::ExpandSamplePaths(options.samples, listed, unreadable))
        shown.emplace(vexa::ShownText(path.path), path.path);
    std::set<std::string> named, paths;
    std::size_t at = 0;
    while (at < members.size()) {
        const std::size_t end = members.find('\n', at);
        Require(end != std::string::npos, "every member line ends");
        const std::string line = members.substr(at, end - at);
        at = end + 1;
        const std::size_t tab = line.find('\t');
        Require(tab != std::string::npos && line.find('\t', tab + 1) == std::string::npos,
                "a member line is a name and a path");
        Require(names.count(line.substr(0, tab)) == 1, "a member line names a printed line");
        named.insert(line.substr(0, tab));
        const std::string path = line.substr(tab + 1);
        Require(paths.insert(path).second, "a sample is a member of one line");
        bool found = false;
        const auto range = shown.equal_range(path);
        for (auto it = range.first; it != range.second && !found; ++it) {
            struct stat status;
            vexa::Sample sample;
            std::string failure;
            found = stat(it->second.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
                    vexa::ReadSample(it->second, sample, failure) &&
                    (!options.has_machine || sample.machine == options.machine);
        }
        Require(found, "a member is a sample there, of the machine asked for");
    }
    Require(named == names, "every printed line has its members");
}

// What the two runs must show: a status of the maker's convention, only
// its own messages, signature lines on standard output and the members of
// a run that made lines; and the run on real streams the captured one's,
// but where its output could not be written, which fails it and is told.
void CheckOutcomes(const vexa::MakerOptions& options, const Choices& choices,
                   const std::vector<std::string>& listed, const Outcome& alone, const Outcome& real) {
    using vexa_fuzz::OutputTarget;
    for (const Outcome* run : {&alone, &real}) {
        Require(run->status >= 0 && run->status <= 2, "the status is 0, 1 or 2");
        CheckMessages(run->errors);
    }
    // The message of output that cannot be written, for a reason. A path
    // shown in a message may hold its words, but no message is that line
    // alone but this one.
    const auto lost_line = [](int error) {
        return std::string(kProgram) + ": cannot write the output: " + vexa::ReasonOfErrorNumber(error) +
               "\n";
    };
    for (const int error : {ENOSPC, EBADF}) {
        Require(("\n" + alone.errors).find("\n" + lost_line(error)) == std::string::npos,
                "a captured run writes its output");
    }
    const std::set<std::string> names = PrintedNames(alone.out, options.name);
    Require(alone.status != 0 || !alone.out.empty(), "a run that made lines printed them");
    // Lines made without a sample that could not be read end with 1.
    const bool left_out = alone.errors.find(std::string(kProgram) + ": left out ") != std::string::npos &&
                          alone.errors.find(" that could not be read\n") != std::string::npos;
    Require(alone.out.empty() || alone.status != 1 || left_out,
            "a run that printed lines made them, from every sample or saying which were left out");
    Require(real.members == alone.members, "the members file is the same whatever the output");
    if (!options.members.empty() && alone.status == 0) CheckMembers(options, alone.members, names, listed);
    const bool lost = !alone.out.empty() &&
                      (choices.target == OutputTarget::Full || choices.target == OutputTarget::Closed);
    if (!lost) {
        // A reader that went away ends the run quietly.
        Require(real.status == alone.status, "the status is the captured run's");
        Require(real.errors == alone.errors, "the messages are the captured run's");
        if (choices.target == OutputTarget::File)
            Require(real.out == alone.out, "standard output holds the captured bytes");
        return;
    }
    Require(real.status == vexa::kExitFailed, "output that cannot be written fails the run");
    // The one message more, after the messages the two runs share.
    const std::string told = lost_line(choices.target == OutputTarget::Full ? ENOSPC : EBADF);
    std::size_t at = 0;
    while (at < alone.errors.size() && at < real.errors.size() && alone.errors[at] == real.errors[at]) ++at;
    at = at == 0 ? 0 : real.errors.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    Require(real.errors.compare(at, told.size(), told) == 0,
            "output that cannot be written is told, with the system's reason");
    Require(real.errors.substr(0, at) + real.errors.substr(at + told.size()) == alone.errors,
            "the other messages are the captured run's");
}

void CheckRun(std::string_view bytes) {
    const vexa_fuzz::CommandInput command = vexa_fuzz::SplitCommandInput(bytes, kProgram);
    const std::string_view tree = command.tree;
    const std::vector<std::string>& args = command.args;
    Choices choices;
    choices.target = static_cast<vexa_fuzz::OutputTarget>(vexa_fuzz::Choice(command.choices, 0) %
                                                          vexa_fuzz::kOutputTargets);
    choices.standard_input = vexa_fuzz::Choice(command.choices, 1) % 2 == 1;

    if (vexa::AsksForCompletions(args)) {
        vexa_fuzz::CheckAnswer(vexa::MakerProgram(), args, vexa::OptionsOutcome::Run, "");
        return;
    }
    vexa::MakerOptions options;
    std::string error;
    const vexa::OptionsOutcome outcome = vexa::ParseMakerOptions(args, options, error);
    if (outcome == vexa::OptionsOutcome::Usage) {
        const std::string usage = vexa::UsageErrorLine(kProgram, error);
        Require(!error.empty() && usage.find('\n') == usage.size() - 1, "a usage error is one line");
    }
    if (outcome != vexa::OptionsOutcome::Run) {
        vexa_fuzz::CheckAnswer(vexa::MakerProgram(), args, outcome, error);
        return;
    }
    const std::filesystem::path& root = vexa_fuzz::TreeRoot();
    if (root.empty()) return;
    std::error_code failed;
    const std::filesystem::path back = std::filesystem::current_path(failed);
    if (failed) return;
    const std::filesystem::path folder = Plant(root, tree);
    // Standard input: the tree's file "stdin", when it is there and
    // reading it cannot wait, named whole (each run plants the tree anew).
    const std::string stdin_name = vexa_fuzz::StandardInputOfTree(choices.standard_input);
    const std::string input = stdin_name.empty() ? std::string() : (folder / stdin_name).string();
    Outcome alone, real;
    std::vector<std::string> listed;
    if (StaysInTree(options, input, listed) &&
        RunOnce(options, tree, input, vexa_fuzz::OutputTarget::Null, true, alone) &&
        RunOnce(options, tree, input, choices.target, false, real)) {
        CheckOutcomes(options, choices, listed, alone, real);
    }
    Require(chdir(back.c_str()) == 0, "the folder of the target is entered again");
}

}  // namespace maker

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind("--ARGS\n", 0) == 0) {
        CheckMakerOptions(bytes.substr(7));
        return 0;
    }
    if (bytes.rfind("--MAKE\n", 0) == 0) {
        maker::CheckRun(bytes.substr(7));
        return 0;
    }
    const vexa_fuzz::FuzzInput input = vexa_fuzz::SplitInput(data, size);
    const std::string_view all = input.image;
    if (input.has_signatures) WriteWhole("own.sig", input.signatures);
    const std::vector<PlainLine> plain = PlainLines(input.signatures);
    std::filesystem::remove_all("set");
    for (const char* folder : {"set/a/deeper", "set/b"}) std::filesystem::create_directories(folder);
    std::vector<vexa::Sample> samples;
    std::vector<std::string> written;
    std::size_t start = 0;
    while (written.size() < kMostSamples && start <= all.size()) {
        const std::size_t at = all.find(vexa_fuzz::kSampleSeparator, start);
        const std::string_view piece =
            all.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        const std::string name = SamplePath(written.size());
        WriteWhole(name, piece);
        written.push_back(name);
        vexa::Sample sample;
        std::string failure;
        if (vexa::ReadSample(name, sample, failure)) {
            Require(sample.code_length <= vexa::kCodeDumpSize, "the code is at most 32 bytes");
            samples.push_back(sample);
        } else {
            Require(!failure.empty(), "a refused sample has a message");
        }
        if (at == std::string_view::npos) break;
        start = at + vexa_fuzz::kSampleSeparator.size();
    }
    // The samples of each machine, as the tool would be given them.
    std::vector<std::uint16_t> machines;
    for (const vexa::Sample& s : samples) machines.push_back(s.machine);
    std::sort(machines.begin(), machines.end());
    machines.erase(std::unique(machines.begin(), machines.end()), machines.end());
    for (const std::uint16_t machine : machines) {
        std::vector<vexa::Sample> group;
        std::vector<vexa::MaskedCode> masked;
        std::vector<vexa::MaskedCode> whole;
        for (const vexa::Sample& s : samples) {
            if (s.machine != machine || s.code_length == 0) continue;
            group.push_back(s);
            masked.push_back(vexa::MaskOperands(s));
            Require(masked.back().length <= s.code_length, "decoding stays within the code");
            whole.push_back(vexa::MaskOperands(s, vexa::MaskRules{true, false}));
            Require(whole.back().length == masked.back().length || whole.back().length == vexa::kCodeDumpSize,
                    "the bytes past the code follow only a whole decoding, up to the dump's end");
            const vexa::MaskedCode routine = vexa::MaskOperands(s, vexa::MaskRules{true, true});
            Require(routine.length <= whole.back().length, "ending at a jump never adds code");
            const vexa::MaskedCode next = vexa::MaskOperands(s, vexa::MaskRules{true, true, true});
            Require(next.length >= routine.length &&
                        std::equal(routine.bytes.begin(), routine.bytes.begin() + routine.length,
                                   next.bytes.begin()) &&
                        std::equal(routine.kind.begin(), routine.kind.begin() + routine.length,
                                   next.kind.begin()),
                    "the next routine only adds code after the fill");
            vexa::MaskRules at_call;
            at_call.past_code = true;
            at_call.end_at_call = true;
            Require(vexa::MaskOperands(s, at_call).length <= whole.back().length,
                    "ending at a call never adds code");
        }
        CheckLines(vexa::DeriveLines("Fuzz", whole, vexa::kMinFixedBytes), group, vexa::kMinFixedBytes);
        for (const std::size_t min_fixed : {std::size_t{0}, vexa::kMinFixedBytes}) {
            const std::vector<vexa::DerivedLine> lines = vexa::DeriveLines("Fuzz", masked, min_fixed);
            CheckLines(lines, group, min_fixed);
            std::vector<vexa::MaskedCode> reversed(masked.rbegin(), masked.rend());
            Require(Lines(vexa::DeriveLines("Fuzz", reversed, min_fixed)) == Lines(lines),
                    "the order of the samples changes no line");
        }
    }
    CheckBulk(written, input.has_signatures, plain);
    return 0;
}
