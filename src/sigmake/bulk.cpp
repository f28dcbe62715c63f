// Many samples in one run: folders and lists of sample files, samples of
// several machines derived per machine, and the choice of the lines worth
// printing among those derived, against each other and against the lines of
// an existing signature file.
//
// Only what derivation needs is kept per sample (its machine, image base,
// size and 32 code bytes), never the file's contents, so that ten thousand
// samples take little more memory than one.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "output/format.h"
#include "platform/tool_files.h"
#include "sigmake/sigmake.h"
#include "signature/signature_file.h"

namespace vexa {
namespace {

// Stands for "no index" in printed_index and useless_index, and is what WinningLine returns when
// no printed line wins.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct MachineEntry {
    std::uint16_t machine;
    const char* option;  // what --machine takes
    const char* name;    // what a line's name says
};

// One table for both directions: LineMachineName looks up by number, MachineOfOption by option
// text, and MachineOptionNames lists the options in this order.
constexpr MachineEntry kMachines[] = {
    {0x014C, "x86", "x86"},
    {0x8664, "x64", "x86-64"},
    {0xAA64, "arm64", "ARM64"},
    {0x01C0, "arm", "ARM"},
    {0x01C2, "thumb", "ARM Thumb"},
    {0x01C4, "armnt", "ARM Thumb-2"},
    {0x0200, "ia64", "IA-64"},
    {0x0EBC, "ebc", "EFI byte code"},
    {0x5032, "riscv32", "RISC-V 32-bit"},
    {0x5064, "riscv64", "RISC-V 64-bit"},
    {0x5128, "riscv128", "RISC-V 128-bit"},
    {0x6232, "loongarch32", "LoongArch 32-bit"},
    {0x6264, "loongarch64", "LoongArch 64-bit"},
};

char LowerAscii(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

// Folds only A to Z, so the result does not depend on the locale.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (LowerAscii(a[k]) != LowerAscii(b[k])) return false;
    }
    return true;
}

// A hex number of one to four digits.
bool HexMachine(std::string_view digits, std::uint16_t& machine) {
    // Four digits at most keep the value within 16 bits, so the cast below loses nothing. On
    // false, machine is left as it was.
    if (digits.empty() || digits.size() > 4) return false;
    unsigned value = 0;
    for (const char ch : digits) {
        const std::uint8_t digit = kHexDigits.value[static_cast<unsigned char>(ch)];
        if (digit == kNotAHexDigit) return false;
        value = value * 16 + digit;
    }
    machine = static_cast<std::uint16_t>(value);
    return true;
}

// Builds four digits and drops the leading zeros: 01C0h gives "1C0h". Zero has no other digit to
// start at, so its last one is kept and gives "0h".
std::string Hex4(unsigned value) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += kDigits[(value >> shift) & 15u];
    const std::size_t first = text.find_first_not_of('0');
    return text.substr(first == std::string::npos ? 3 : first) + "h";
}

// Joins name and tokens with the comma the line parser parts them at, so that DeriveMachineLines
// can parse the result back.
std::string LineText(const std::string& name, const MaskedCode& code) {
    return name + ", " + TokenText(code);
}

// The counts must agree in full, but only the first kCodeDumpSize tokens are compared, since later
// ones add to the count without being matched against code.
bool SameTokens(const SignatureLine& a, const SignatureLine& b) {
    if (a.TokenCount != b.TokenCount) return false;
    const std::uint64_t compared = std::min<std::uint64_t>(a.TokenCount, kCodeDumpSize);
    for (std::size_t j = 0; j < compared; ++j) {
        if (a.Tokens[j].wildcard != b.Tokens[j].wildcard) return false;
        if (!a.Tokens[j].wildcard && a.Tokens[j].byte != b.Tokens[j].byte) return false;
    }
    return true;
}

// The number of tokens `line` scores against `code`. Both callers keep a line only when it beats a
// best that starts at 0, so a score of 0 wins nothing.
std::uint64_t Score(const SignatureLine& line, const CodeDump& code) {
    SignaturePattern pattern;
    pattern.fill(' ');
    BuildSignaturePattern(line, code, pattern);
    return MatchCount(line, pattern, code);
}

// Derives the lines of one machine from the records that have it. The results speak of samples by
// their index in `records`, not by their place among the masked codes.
MachineGroup DeriveGroup(std::uint16_t machine, std::string_view name,
                         const std::vector<ReadSampleRecord>& records, const MaskRules& rules,
                         std::size_t min_fixed) {
    MachineGroup group;
    group.machine = machine;
    std::vector<MaskedCode> masked;
    std::vector<std::size_t> index;  // record of each masked code
    for (std::size_t r = 0; r < records.size(); ++r) {
        const Sample& sample = records[r].sample;
        if (sample.machine != machine) continue;
        // A sample without code bytes would give an empty line. It is noted in no_code and left
        // out of both the derivation and the sample count.
        if (sample.code_length == 0) {
            group.no_code.push_back(r);
            continue;
        }
        masked.push_back(MaskOperands(sample, rules));
        // Must grow in step with masked, as place k in one belongs to place k in the other.
        index.push_back(r);
    }
    group.samples = masked.size();
    group.derived = DeriveLines(name, masked, min_fixed);
    for (const DerivedLine& line : group.derived) {
        std::vector<std::size_t> samples;
        // A member is a place in masked. If records 0 and 2 were taken and record 1 was not, index
        // is {0, 2} and member 1 means record 2.
        for (const std::size_t member : line.members) samples.push_back(index[member]);
        group.derived_samples.push_back(std::move(samples));
    }
    return group;
}

// The first printed line that makes `candidate` useless: one that
// matches wherever it does and scores at least as much. False when none
// does.
bool FindBetterPrinted(const std::vector<MadeLine>& printed, const SignatureLine& candidate,
                       UselessLine& useless) {
    for (const MadeLine& line : printed) {
        // An equal score is enough here: of two lines with the same score, the one printed earlier
        // is preferred, as in WinningLine.
        if (!MatchesWhereverAndScores(line.parsed, candidate, false)) continue;
        // Tells a plain repeat of the tokens from a line that is only more general or longer.
        useless.same_bytes = SameTokens(line.parsed, candidate);
        useless.by_name = line.derived.name;
        return true;
    }
    return false;
}

// One byte more than a message shows, so that it can tell a cut name.
std::string HeldName(const SignatureLine& line) { return line.Name.substr(0, kShownNameBytes + 1); }

}  // namespace

void ListFolderFiles(const std::string& folder, std::vector<std::string>& files,
                     std::vector<std::string>& unreadable_folders) {
    // Folder by folder, so that one that cannot be read loses only its own
    // files; a link to a folder is not followed, as it may lead back up.
    std::vector<std::filesystem::path> pending{PathOfName(folder)};
    while (!pending.empty()) {
        const std::filesystem::path current = pending.back();
        pending.pop_back();
        std::error_code error;
        // When the folder cannot be opened, the constructor sets error and the loop is skipped. An
        // error midway ends the loop too: the files found so far stay in the list, and the folder
        // is reported as well.
        std::filesystem::directory_iterator it(current, error), end;
        for (; !error && it != end; it.increment(error)) {
            // Kept apart from error, so that one entry whose kind cannot be told is passed over
            // without ending the walk of its folder.
            std::error_code kind_error;
            // symlink_status looks at the link itself, so a link to a folder is not taken for a
            // folder. The test for regular files below follows links, so a link to a file is
            // listed.
            if (std::filesystem::is_directory(it->symlink_status(kind_error))) {
                pending.push_back(it->path());
            } else if (it->is_regular_file(kind_error)) {
                files.push_back(NameOfPath(it->path()));
            }
        }
        if (error) unreadable_folders.push_back(NameOfPath(current));
    }
}

// Joins the names given directly, the files below the folders among them and the listed paths into
// one sorted list without repeats. Folders that could not be read are added to unreadable_folders.
std::vector<SamplePath> ExpandSamplePaths(const std::vector<std::string>& named,
                                          const std::vector<std::string>& listed,
                                          std::vector<std::string>& unreadable_folders) {
    std::vector<SamplePath> paths;
    for (const std::string& name : named) {
        std::error_code error;
        // This test follows links, so a link to a folder is walked when it is named directly. A
        // name that does not exist or cannot be examined is kept as a plain path.
        if (std::filesystem::is_directory(PathOfName(name), error)) {
            std::vector<std::string> files;
            ListFolderFiles(name, files, unreadable_folders);
            for (std::string& file : files) paths.push_back(SamplePath{std::move(file), true});
        } else {
            paths.push_back(SamplePath{name, false});
        }
    }
    // Listed paths are taken as they stand: one that names a folder is not expanded.
    for (const std::string& name : listed) paths.push_back(SamplePath{name, false});
    // Sorted, and each path once: a file named and found in a folder too
    // counts as named.
    std::sort(paths.begin(), paths.end(), [](const SamplePath& a, const SamplePath& b) {
        // false sorts before true, so among equal paths the named one comes first, and std::unique
        // keeps the first of each run.
        return a.path != b.path ? a.path < b.path : a.in_folder < b.in_folder;
    });
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const SamplePath& a, const SamplePath& b) { return a.path == b.path; }),
                paths.end());
    // Folders are walked in no set order, so sorting gives the same messages from run to run.
    std::sort(unreadable_folders.begin(), unreadable_folders.end());
    return paths;
}

// One path to a line, ended by LF or CR LF. Spaces stay part of the path, empty lines are skipped,
// and the last line needs no line end.
std::vector<std::string> ListedPaths(std::string_view text) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty()) paths.emplace_back(line);
        start = end + 1;
    }
    return paths;
}

std::string LineMachineName(std::uint16_t machine) {
    for (const MachineEntry& entry : kMachines) {
        if (entry.machine == machine) return entry.name;
    }
    // A machine outside the table still gets a name of its own, so its lines stay apart from those
    // of other machines: 1234h gives "machine 1234h".
    return "machine " + Hex4(machine);
}

// Takes a table name, or a number as "14Ch" or "0x14C". A bare "14C" is refused, as nothing marks
// it as a number. A trailing h decides first, so "0x1h" fails on its x and is not tried in the
// other form.
bool MachineOfOption(std::string_view text, std::uint16_t& machine) {
    for (const MachineEntry& entry : kMachines) {
        if (SameIgnoringCase(text, entry.option)) {
            machine = entry.machine;
            return true;
        }
    }
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H'))
        return HexMachine(text.substr(0, text.size() - 1), machine);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return HexMachine(text.substr(2), machine);
    return false;
}

std::string MachineOptionNames() {
    std::string names;
    for (const MachineEntry& entry : kMachines) {
        if (!names.empty()) names += ", ";
        names += entry.option;
    }
    return names;
}

std::string ShownText(std::string_view text) {
    std::string shown;
    AppendControlEscaped(shown, text);
    return shown;
}

// Goes byte by byte so that a backslash is added only for quotes and backslashes of the text
// itself. What ShownText writes for a byte is not escaped a second time.
std::string QuotedText(std::string_view text) {
    std::string shown = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') shown += '\\';
        shown += ShownText(std::string_view(&ch, 1));
    }
    return shown + "\"";
}

// Answers two questions in one pass over the file: for each candidate, the first file line that
// makes it useless, and for each code, the file line that scores best. When it returns false,
// failure holds the reason and verdict may be only partly filled.
bool ScanSignatureFile(const std::string& path, const std::vector<SignatureLine>& candidates,
                       const std::vector<CodeDump>& codes, SignatureFileVerdict& verdict,
                       std::string& failure) {
    // Both lists run parallel to candidates and codes. Line numbers start at 1, so a number of 0
    // marks a place for which no line was found.
    verdict.beats.assign(candidates.size(), FileLineRef{});
    verdict.winners.assign(codes.size(), FileLineRef{});
    std::error_code error;
    if (std::filesystem::is_directory(PathOfName(path), error)) {
        failure = "is a directory";
        return false;
    }
    SignatureFile sig;
    if (!OpenSignatureFileAt(sig, path)) {
        failure = FileExists(path) ? "cannot be opened" : "no such file";
        return false;
    }
    std::uint64_t number = 0;
    LineScan scan;
    while (!SignatureFileEnded(sig)) {
        // Counted before the line is parsed, so comments and empty lines count too and the number
        // is the line's place in the file.
        ++number;
        StartLineScan(scan, nullptr, NextLineOffset(sig));
        if (!ReadTextLine(sig, scan)) break;
        const std::optional<SignatureLine> line = FinishLineScan(scan);
        if (!line) continue;  // an empty line or a comment
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            // Only the first such line is kept. It must score strictly more, since WinningLine
            // gives a tie to the printed line and a file line of equal count would therefore not
            // make the candidate useless.
            if (verdict.beats[c].number == 0 && MatchesWhereverAndScores(*line, candidates[c], true))
                verdict.beats[c] = FileLineRef{number, line->TokenCount, HeldName(*line)};
        }
        for (std::size_t f = 0; f < codes.size(); ++f) {
            const std::uint64_t count = Score(*line, codes[f]);
            // Strictly more, so the earliest of equal lines stays the winner and a line that
            // scores 0 is not recorded.
            if (count > verdict.winners[f].count)
                verdict.winners[f] = FileLineRef{number, count, HeldName(*line)};
        }
    }
    // The loop also ends when a line cannot be read, so this tells a failed read from the ordinary
    // end of the file.
    if (sig.failed) {
        failure = "a read failed";
        return false;
    }
    return true;
}

bool MatchesWhereverAndScores(const SignatureLine& earlier, const SignatureLine& later, bool strictly_more) {
    if (strictly_more ? earlier.TokenCount <= later.TokenCount : earlier.TokenCount < later.TokenCount)
        return false;
    // Tokens past kCodeDumpSize are not matched against code, so they count for the score above
    // but cannot make `earlier` fail.
    const std::uint64_t compared = std::min<std::uint64_t>(earlier.TokenCount, kCodeDumpSize);
    for (std::size_t j = 0; j < compared; ++j) {
        const SignatureToken& needed = earlier.Tokens[j];
        if (needed.wildcard) continue;
        // A byte that `later` does not ask for is one where `earlier` may
        // fail while `later` matches.
        if (j >= later.TokenCount || later.Tokens[j].wildcard || later.Tokens[j].byte != needed.byte)
            return false;
    }
    return true;
}

// First half of the work: one group for each machine, in rising order of machine number, and a
// flat list of the kept lines as candidates. Nothing is chosen yet, so that the candidates can
// first be held against an existing file.
MadeLines DeriveMachineLines(std::string_view name, const std::vector<ReadSampleRecord>& records,
                             const MaskRules& rules, std::size_t min_fixed) {
    std::vector<std::uint16_t> machines;
    for (const ReadSampleRecord& record : records) machines.push_back(record.sample.machine);
    std::sort(machines.begin(), machines.end());
    // unique drops only neighbours, hence the sort before it. Samples without code count here too,
    // so they can bring in a group without lines and the machine suffix in the names.
    machines.erase(std::unique(machines.begin(), machines.end()), machines.end());
    MadeLines made;
    for (const std::uint16_t machine : machines) {
        const std::string base =
            machines.size() > 1 ? std::string(name) + " - " + LineMachineName(machine) : std::string(name);
        made.groups.push_back(DeriveGroup(machine, base, records, rules, min_fixed));
        // Valid only within this round, as the next push_back may move the groups. For the same
        // reason a candidate holds the index of its group and not a pointer.
        MachineGroup& group = made.groups.back();
        // One place for each derived line, kept or not. ChooseLines sets one of the two for each
        // candidate, and a line that was not kept has kNone in both.
        group.printed_index.assign(group.derived.size(), kNone);
        group.useless_index.assign(group.derived.size(), kNone);
        for (std::size_t k = 0; k < group.derived.size(); ++k) {
            const DerivedLine& derived = group.derived[k];
            if (!derived.kept) continue;
            // Parsed back from its text, so that candidates are compared in the same form as the
            // lines of a signature file.
            const std::optional<SignatureLine> parsed =
                ParseSignatureLine(LineText(derived.name, derived.code));
            if (!parsed) continue;  // never: a kept line has tokens
            made.candidates.push_back(CandidateLine{made.groups.size() - 1, k, *parsed});
        }
    }
    return made;
}

// Sorts each candidate into printed or useless, in order. beats is either empty or parallel to
// made.candidates. A candidate is held only against lines printed before it, so a later, more
// general line does not take back an earlier one. Call it once for each result of
// DeriveMachineLines, as it appends to both lists.
void ChooseLines(MadeLines& made, const std::vector<FileLineRef>& beats) {
    for (std::size_t c = 0; c < made.candidates.size(); ++c) {
        const CandidateLine& candidate = made.candidates[c];
        MachineGroup& group = made.groups[candidate.group];
        const DerivedLine& derived = group.derived[candidate.cluster];
        UselessLine useless;
        // Printed lines are asked first, so a candidate beaten by both a printed and a file line
        // names the printed one.
        bool beaten = FindBetterPrinted(made.printed, candidate.parsed, useless);
        // The size test lets beats be empty, as MakeLines passes it when there is no existing
        // file.
        if (!beaten && c < beats.size() && beats[c].number != 0) {
            useless.by_existing = true;
            useless.by_name = beats[c].name;
            useless.by_number = beats[c].number;
            beaten = true;
        }
        if (beaten) {
            useless.derived = derived;
            useless.samples = group.derived_samples[candidate.cluster];
            // The size before the push_back is the index the new entry will get, so this must come
            // first. printed_index below is set the same way.
            group.useless_index[candidate.cluster] = made.useless.size();
            made.useless.push_back(std::move(useless));
            continue;
        }
        // The names stay those of the derivation, a line left out leaving
        // its number unused: the same samples keep the same names,
        // whichever lines other samples or files leave out.
        MadeLine line;
        line.derived = derived;
        line.machine = group.machine;
        line.samples = group.derived_samples[candidate.cluster];
        line.parsed = candidate.parsed;
        group.printed_index[candidate.cluster] = made.printed.size();
        made.printed.push_back(std::move(line));
    }
}

// The way without an existing signature file. With one, ScanSignatureFile has to run between these
// two steps, on the parsed candidates in their order, to fill beats.
MadeLines MakeLines(std::string_view name, const std::vector<ReadSampleRecord>& records,
                    const MaskRules& rules, std::size_t min_fixed) {
    MadeLines made = DeriveMachineLines(name, records, rules, min_fixed);
    ChooseLines(made, {});
    return made;
}

// The index of the printed line that wins for `code`, or kNone when none scores or the file's
// winner scores more. With printed scores 20, 24 and 24 the result is 1, the first of the best. A
// file winner of 24 leaves that as it is, and one of 25 turns it into kNone.
std::size_t WinningLine(const std::vector<MadeLine>& printed, const FileLineRef& file_winner,
                        const CodeDump& code) {
    std::size_t best = kNone;
    std::uint64_t best_count = 0;
    for (std::size_t k = 0; k < printed.size(); ++k) {
        const std::uint64_t count = Score(printed[k].parsed, code);
        if (count > best_count) {
            best_count = count;
            best = k;
        }
    }
    return file_winner.number != 0 && file_winner.count > best_count ? kNone : best;
}

}  // namespace vexa
