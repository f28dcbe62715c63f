// The run of vexa-sigmake: every file it needs read first, then the
// samples, the lines made and chosen, and what became of them told.
#include <algorithm>
#include <string>
#include <vector>

#include "companion/exit_status.h"
#include "companion/machines.h"
#include "companion/path_lists.h"
#include "companion/shown_text.h"
#include "companion/tool_signatures.h"
#include "output/format.h"
#include "sigmake/choose.h"
#include "sigmake/front.h"

namespace vexa {
namespace {

// A file to compare the lines with, and its code.
struct AgainstFile {
    std::string path;
    CodeDump code{};
};

struct AgainstSet {
    std::vector<AgainstFile> files;  // read as PE images, sorted by path
    std::size_t not_pe = 0;          // files that are no PE images
};

// Reads the files and folders named after --against, each file's code
// only. False, with a message said, when one of them cannot be read.
bool ReadAgainst(const ToolOutput& out, const std::vector<std::string>& names, AgainstSet& set) {
    std::vector<std::string> unreadable;
    std::vector<SamplePath> paths = ExpandSamplePaths(names, {}, unreadable);
    if (!unreadable.empty()) {
        Say(out, "--against " + ShownText(unreadable.front()) + ": the folder cannot be read");
        return false;
    }
    for (const SamplePath& path : paths) {
        Sample sample;
        std::string failure;
        SampleFailure kind = SampleFailure::None;
        if (ReadSample(path.path, sample, failure, kind)) {
            set.files.push_back(AgainstFile{path.path, sample.code});
        } else if (kind == SampleFailure::NotPeImage) {
            ++set.not_pe;
        } else if (kind == SampleFailure::NotFound && !path.in_folder) {
            Say(out, "--against " + ShownText(path.path) + ": no such file or folder");
            return false;
        } else {
            Say(out, "--against " + ShownText(path.path) + ": " + failure);
            return false;
        }
    }
    return true;
}

// The samples, read; `left_out` counts those that could not be read.
// False when --strict stops the run.
bool ReadSamples(const ToolOutput& out, const MakerOptions& options, const std::vector<std::string>& listed,
                 std::vector<ReadSampleRecord>& records, std::size_t& left_out) {
    std::vector<std::string> unreadable_folders;
    const std::vector<SamplePath> paths = ExpandSamplePaths(options.samples, listed, unreadable_folders);
    std::size_t failed = unreadable_folders.size(), not_pe = 0, other_machines = 0;
    for (const std::string& folder : unreadable_folders)
        Say(out, ShownText(folder) + ": the folder cannot be read");
    for (const SamplePath& path : paths) {
        ReadSampleRecord record{path.path, {}};
        std::string failure;
        SampleFailure kind = SampleFailure::None;
        if (!ReadSample(path.path, record.sample, failure, kind)) {
            if (path.in_folder && kind == SampleFailure::NotPeImage) {
                ++not_pe;
            } else {
                Say(out, ShownText(path.path) + ": " + failure);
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
        Say(out, "folders: skipped " +
                     Plural(not_pe, "file that is not a PE image", "files that are not PE images"));
    }
    if (failed > 0 && options.strict) {
        Say(out, "--strict: " + Plural(failed, "sample", "samples") + " could not be read, no line is made");
        return false;
    }
    left_out = failed;
    if (failed > 0) Say(out, "left out " + Plural(failed, "sample", "samples") + " that could not be read");
    if (other_machines > 0) {
        Say(out, "--machine " + ShownText(options.machine_text) + ": left out " +
                     Plural(other_machines, "sample", "samples") + " of other machines");
    }
    return true;
}

std::string Counts(const DerivedLine& line, std::size_t samples) {
    return Plural(samples, "sample", "samples") + ", " + Plural(TokenCount(line.code), "token", "tokens") +
           ", " + std::to_string(CountOfKind(line.code, TokenKind::Fixed)) + " fixed, " +
           std::to_string(CountOfKind(line.code, TokenKind::Operand)) + " wildcarded as operands, " +
           std::to_string(CountOfKind(line.code, TokenKind::Disagree)) + " by disagreement";
}

// Whether the samples `indices` are all alike in what the derivation
// reads of them (copies of one build, as a rule): then nothing shows which
// of their bytes other builds change.
bool AlikeAtEntry(const std::vector<ReadSampleRecord>& records, const std::vector<std::size_t>& indices) {
    for (const std::size_t r : indices) {
        const Sample& a = records[indices.front()].sample;
        const Sample& b = records[r].sample;
        if (a.machine != b.machine || a.image_base != b.image_base || a.size_of_image != b.size_of_image ||
            a.entry_rva != b.entry_rva || a.code_length != b.code_length || a.code != b.code)
            return false;
    }
    return true;
}

// A name read from the signature file, as a message shows it.
std::string FileLineName(const std::string& name) {
    if (name.size() <= kShownNameBytes) return QuotedText(name);
    return QuotedText(name.substr(0, kShownNameBytes)) + "...";
}

std::string UselessReason(const UselessLine& line, const std::string& signatures) {
    if (line.by_existing) {
        return "line " + std::to_string(line.by_number) + " of " + ShownText(signatures) + " (" +
               FileLineName(line.by_name) + ") matches wherever it does and scores more";
    }
    if (line.same_bytes) return "its bytes are those of " + QuotedText(line.by_name);
    return QuotedText(line.by_name) + " matches wherever it does and scores at least as much";
}

// The summary of each machine's clusters, and the printed lines on
// standard output. Gives the number of lines printed.
std::size_t PrintLines(ToolOutput& out, const MakerOptions& options,
                       const std::vector<ReadSampleRecord>& records, const MadeLines& made) {
    const bool several = made.groups.size() > 1;
    for (const MachineGroup& group : made.groups) {
        const DecodeMode mode = DecodeModeOf(group.machine);
        if (mode == DecodeMode::BytesOnly) {
            Say(out, "machine " + HexText(group.machine, 0) + "h" +
                         " is not decoded: lines keep the bytes on which the samples agree");
        }
        for (const std::size_t r : group.no_code)
            Say(out, ShownText(records[r].path) + ": no code at the entry point, left out");
        Say(out, std::string(several ? LineMachineName(group.machine) + ": " : "") +
                     Plural(group.samples, "sample", "samples") + " (" + DecodeModeName(mode) + "), " +
                     Plural(group.derived.size(), "cluster", "clusters"));
        for (std::size_t k = 0; k < group.derived.size(); ++k) {
            const DerivedLine& line = group.derived[k];
            const std::string counts = Counts(line, line.members.size());
            if (!line.kept) {
                Say(out, "left out a line of " + counts + ": fewer than " +
                             std::to_string(options.min_fixed) + " fixed bytes would claim unrelated files");
            } else if (group.useless_index[k] != static_cast<std::size_t>(-1)) {
                Say(out, "left out the line " + QuotedText(line.name) + " of " + counts + ": " +
                             UselessReason(made.useless[group.useless_index[k]], options.signatures));
            } else if (group.joined_index[k] != static_cast<std::size_t>(-1)) {
                Say(out, "the line " + QuotedText(line.name) + " of " + counts + " joins " +
                             QuotedText(made.printed[group.joined_index[k]].derived.name) +
                             ", which matches wherever it does and scores at least as much");
            } else if (group.printed_index[k] != static_cast<std::size_t>(-1)) {
                const MadeLine& printed = made.printed[group.printed_index[k]];
                const char* alone = "";
                if (line.members.size() == 1) {
                    alone = "; from a single sample: nothing shows which bytes other builds change";
                } else if (AlikeAtEntry(records, group.derived_samples[k])) {
                    alone =
                        "; its samples are alike at the entry (copies of one build?): nothing shows which "
                        "bytes other builds change";
                }
                Say(out, ShownText(printed.derived.name) + ": " + counts + alone);
            }
        }
    }
    for (const MadeLine& line : made.printed) WriteOut(out, SignatureFileLine(line.derived));
    FlushOut(out);
    return made.printed.size();
}

std::string MembersText(const std::vector<ReadSampleRecord>& records, const MadeLines& made) {
    std::string text;
    for (const MadeLine& line : made.printed) {
        for (const std::size_t r : line.samples) {
            text += ShownText(line.derived.name) + "\t" + ShownText(records[r].path) + "\n";
        }
    }
    return text;
}

void TellAgainst(const ToolOutput& out, const AgainstSet& set, const MadeLines& made,
                 const std::vector<FileLineRef>& file_winners, bool with_signatures) {
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const FileLineRef no_line;
    // Per printed line, its files: each file's index, and the number of the
    // line of the signature file that named it before, or 0.
    std::vector<std::vector<std::pair<std::uint64_t, std::size_t>>> claims(made.printed.size());
    std::size_t claimed = 0;
    for (std::size_t f = 0; f < set.files.size(); ++f) {
        const FileLineRef& before = f < file_winners.size() ? file_winners[f] : no_line;
        const std::size_t winner = WinningLine(made.printed, before, set.files[f].code);
        if (winner == kNone) continue;
        claims[winner].emplace_back(before.number, f);
        ++claimed;
    }
    Say(out, "against " + Plural(set.files.size() + set.not_pe, "file", "files") + " (" +
                 std::to_string(set.not_pe) +
                 (set.not_pe == 1 ? " not read as a PE image): " : " not read as PE images): ") +
                 std::to_string(claimed) + " claimed");
    for (std::size_t k = 0; k < made.printed.size(); ++k) {
        std::vector<std::pair<std::uint64_t, std::size_t>>& files = claims[k];
        const std::string name = ShownText(made.printed[k].derived.name);
        if (!with_signatures) {
            Say(out, name + ": claims " + Plural(files.size(), "file", "files"));
            for (const auto& file : files) Say(out, "  " + ShownText(set.files[file.second].path));
            continue;
        }
        // Files named before first, by the line that named them, then the
        // newly named ones; each group in path order.
        std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
            return a.first != 0 && (b.first == 0 || a.first < b.first);
        });
        std::size_t newly = 0;
        for (const auto& file : files) newly += file.first == 0 ? 1 : 0;
        Say(out, name + ": claims " + Plural(files.size(), "file", "files") + ": " +
                     std::to_string(files.size() - newly) + " taken from existing lines, " +
                     std::to_string(newly) + " newly named");
        for (std::size_t i = 0; i < files.size();) {
            std::size_t j = i;
            while (j < files.size() && files[j].first == files[i].first) ++j;
            const std::string count = Plural(j - i, "file", "files");
            if (files[i].first == 0) {
                Say(out, "  " + count + " newly named:");
            } else {
                Say(out, "  " + count + " taken from line " + std::to_string(files[i].first) + " (" +
                             FileLineName(file_winners[files[i].second].name) + "):");
            }
            for (; i < j; ++i) Say(out, "    " + ShownText(set.files[files[i].second].path));
        }
    }
}

// The lists of samples, read whole. False when one cannot be read.
bool ReadLists(const ToolOutput& out, const MakerOptions& options, std::vector<std::string>& listed) {
    std::string failed, reason;
    if (ReadPathLists(options.lists, false, listed, failed, reason)) return true;
    Say(out, "--from-list " + ShownText(failed) + ": " + reason);
    return false;
}

// The signature file named: standard input or a FIFO, read whole, or a
// file on the disk, read when its lines are needed.
struct NamedSignatures {
    SignatureText held;
    bool stream = false;
};

// The signature file named, tried before any sample is read: there and
// readable, and what its shape means. Standard input or a FIFO is read
// whole now; a file on the disk is opened again when its lines are read,
// so that no other run finds it held meanwhile.
bool TrySignatureFile(const ToolOutput& out, const MakerOptions& options, NamedSignatures& named) {
    if (options.signatures.empty()) return true;
    SignatureFile sig;
    const LoadedSignatures loaded = OpenToolSignatures(options.signatures, named.held, sig);
    named.stream = sig.text != nullptr;
    if (loaded.result != SignatureLoad::Loaded) {
        Say(out, "--signatures " + ShownText(options.signatures) + ": " + loaded.reason);
        return false;
    }
    if (loaded.warning != nullptr)
        Say(out, "warning: the signature file " + ShownText(options.signatures) + ": " + loaded.warning);
    return true;
}

// What the signature file named says of the new lines and of the files
// against them. False, said, when it cannot be read now.
bool ReadSignatureVerdict(const ToolOutput& out, const MakerOptions& options, NamedSignatures& named,
                          const MadeLines& made, const AgainstSet& against, SignatureFileVerdict& verdict) {
    std::vector<SignatureLine> candidates;
    for (const CandidateLine& candidate : made.candidates) candidates.push_back(candidate.parsed);
    std::vector<CodeDump> codes;
    for (const AgainstFile& file : against.files) codes.push_back(file.code);
    SignatureFile sig;
    if (named.stream) {
        OpenSignatureText(sig, named.held);
    } else {
        SignatureText unused;
        const LoadedSignatures loaded = OpenToolSignatures(options.signatures, unused, sig);
        if (loaded.result != SignatureLoad::Loaded) {
            Say(out, "--signatures " + ShownText(options.signatures) + ": " + loaded.reason);
            return false;
        }
    }
    if (!ScanSignatureFile(sig, candidates, codes, verdict)) {
        Say(out, "--signatures " + ShownText(options.signatures) + ": a read failed");
        return false;
    }
    return true;
}

// --by-toolchain: the lines of each group of samples that one toolchain
// built, under its name, the groups in the order of their names; samples
// of no known toolchain are left out. Gives the number of lines printed,
// the members of each line added to `members`.
std::size_t PrintToolchainLines(ToolOutput& out, const MakerOptions& options,
                                const std::vector<ReadSampleRecord>& records, std::string& members) {
    std::vector<std::string> names, toolchains;
    std::size_t unknown = 0;
    for (const ReadSampleRecord& record : records) {
        toolchains.push_back(SampleToolchain(record.path));
        if (toolchains.back().empty()) {
            ++unknown;
        } else if (std::find(names.begin(), names.end(), toolchains.back()) == names.end()) {
            names.push_back(toolchains.back());
        }
    }
    std::sort(names.begin(), names.end());
    if (unknown > 0) {
        Say(out, "--by-toolchain: left out " + Plural(unknown, "sample whose toolchain is not known",
                                                      "samples whose toolchain is not known"));
    }
    std::size_t printed = 0;
    for (const std::string& name : names) {
        std::vector<ReadSampleRecord> group;
        for (std::size_t r = 0; r < records.size(); ++r) {
            if (toolchains[r] == name) group.push_back(records[r]);
        }
        Say(out, ShownText(name) + ": " + Plural(group.size(), "sample", "samples") + " of this toolchain");
        const MadeLines made = MakeLines(name, group, options.rules, options.min_fixed);
        printed += PrintLines(out, options, group, made);
        members += MembersText(group, made);
    }
    return printed;
}

}  // namespace

int RunMaker(const MakerOptions& options, ToolOutput& out) {
    if (const char* problem = options.by_toolchain ? nullptr : NameProblem(options.name)) {
        Say(out, "cannot use the name " + QuotedText(options.name) + ": " + problem);
        return kExitFailed;
    }
    {
        // The name of the lines comes first: a name that is a path here is
        // most likely a sample given in its place.
        PathInfo info;
        std::string reason;
        if (InspectPath(options.name, true, info, reason)) {
            Say(out, "warning: the name " + QuotedText(options.name) + " is also a " +
                         (info.kind == EntryKind::Directory ? "folder" : "file") +
                         " here, taken as the lines' name, not as samples (vexa-sigmake NAME [FILE|DIR...])");
        }
    }
    // Everything the run reads and writes besides the samples is tried
    // first, so that a wrong name stops it before any line is printed.
    std::vector<std::string> listed;
    NamedSignatures named;
    if (!ReadLists(out, options, listed) || !TrySignatureFile(out, options, named)) return kExitFailed;
    AgainstSet against;
    if (!options.against.empty() && !ReadAgainst(out, options.against, against)) return kExitFailed;
    PlatformFile members;
    if (!options.members.empty()) {
        std::string reason;
        PathInfo info;
        if (InspectPath(options.members, true, info, reason) && info.kind == EntryKind::Directory) {
            Say(out, "--members " + ShownText(options.members) + ": Is a directory");
            return kExitFailed;
        }
        if (!CreateFileForWriting(options.members, members, reason)) {
            Say(out, "--members " + ShownText(options.members) + ": " + reason);
            return kExitFailed;
        }
    }

    std::vector<ReadSampleRecord> records;
    std::size_t left_out = 0;
    if (!ReadSamples(out, options, listed, records, left_out)) {
        std::string reason;
        (void)CloseWrittenFile(members, reason);
        return kExitIncomplete;
    }
    if (records.empty()) {
        Say(out, options.has_machine ? "no samples: no PE image of machine " +
                                           ShownText(options.machine_text) + " among the files given"
                                     : std::string("no samples: no PE image among the files given"));
        std::string reason;
        (void)CloseWrittenFile(members, reason);
        return kExitIncomplete;
    }
    if (options.by_toolchain) {
        std::string text;
        const std::size_t printed = PrintToolchainLines(out, options, records, text);
        if (members.open) {
            std::string reason, close_reason;
            const bool written = WriteFileAll(members, text.data(), text.size(), reason);
            const bool closed = CloseWrittenFile(members, close_reason);
            if (!written || !closed) {
                Say(out,
                    "--members " + ShownText(options.members) + ": " + (written ? close_reason : reason));
                return FinishOut(out, kExitFailed);
            }
        }
        if (printed == 0) {
            Say(out, "no line is left");
            return FinishOut(out, kExitIncomplete);
        }
        return FinishOut(out, kExitDone);
    }
    MadeLines made = DeriveMachineLines(options.name, records, options.rules, options.min_fixed);
    SignatureFileVerdict verdict;
    if (!options.signatures.empty() && !ReadSignatureVerdict(out, options, named, made, against, verdict)) {
        std::string reason;
        (void)CloseWrittenFile(members, reason);
        return kExitFailed;
    }
    ChooseLines(made, verdict.beats);
    const std::size_t printed = PrintLines(out, options, records, made);
    if (members.open) {
        const std::string text = MembersText(records, made);
        std::string reason, close_reason;
        const bool written = WriteFileAll(members, text.data(), text.size(), reason);
        const bool closed = CloseWrittenFile(members, close_reason);
        if (!written || !closed) {
            Say(out, "--members " + ShownText(options.members) + ": " + (written ? close_reason : reason));
            return FinishOut(out, kExitFailed);
        }
    }
    if (printed == 0) {
        Say(out, "no line is left");
        return FinishOut(out, kExitIncomplete);
    }
    if (!options.against.empty())
        TellAgainst(out, against, made, verdict.winners, !options.signatures.empty());
    // Lines made without some of the samples asked for: done, but what was
    // given has a fault.
    return FinishOut(out, left_out > 0 ? kExitIncomplete : kExitDone);
}

}  // namespace vexa
