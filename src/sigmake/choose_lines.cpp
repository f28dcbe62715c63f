// The choice of the lines worth printing among those derived from samples
// of one or several machines, against each other and against the lines of
// an existing signature file.
//
// Only what derivation needs is kept per sample (its machine, image base,
// size and 32 code bytes), never the file's contents, so that ten thousand
// samples take little more memory than one.
#include <algorithm>

#include "companion/machines.h"
#include "sigmake/choose.h"
#include "signature/line_rules.h"
#include "signature/signature_file.h"

namespace vexa {
namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::string LineText(const std::string& name, const MaskedCode& code) {
    return name + ", " + TokenText(code);
}

bool SameTokens(const SignatureLine& a, const SignatureLine& b) {
    if (a.TokenCount != b.TokenCount) return false;
    const std::uint64_t compared = std::min<std::uint64_t>(a.TokenCount, kCodeDumpSize);
    for (std::size_t j = 0; j < compared; ++j) {
        if (a.Tokens[j].wildcard != b.Tokens[j].wildcard) return false;
        if (!a.Tokens[j].wildcard && a.Tokens[j].byte != b.Tokens[j].byte) return false;
    }
    return true;
}

std::uint64_t Score(const SignatureLine& line, const CodeDump& code) {
    SignaturePattern pattern;
    pattern.fill(' ');
    BuildSignaturePattern(line, code, pattern);
    return MatchCount(line, pattern, code);
}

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
        if (sample.code_length == 0) {
            group.no_code.push_back(r);
            continue;
        }
        masked.push_back(MaskOperands(sample, rules));
        index.push_back(r);
    }
    group.samples = masked.size();
    group.derived = DeriveLines(name, masked, min_fixed);
    for (const DerivedLine& line : group.derived) {
        std::vector<std::size_t> samples;
        for (const std::size_t member : line.members) samples.push_back(index[member]);
        group.derived_samples.push_back(std::move(samples));
    }
    return group;
}

// The first printed line that makes `candidate` useless: one that
// matches wherever it does and scores at least as much. False when none
// does.
std::size_t FindBetterPrinted(const std::vector<MadeLine>& printed, const SignatureLine& candidate,
                              UselessLine& useless) {
    for (std::size_t k = 0; k < printed.size(); ++k) {
        const MadeLine& line = printed[k];
        if (!BeatsWhereverItMatches(line.parsed, candidate, false)) continue;
        useless.same_bytes = SameTokens(line.parsed, candidate);
        useless.by_name = line.derived.name;
        return k;
    }
    return kNone;
}

// The name of a line that samples of several machines share: NAME, the
// machines, and the variant of the line the others joined.
void NameJoinedLine(const MadeLines& made, MadeLine& line) {
    std::sort(line.machines.begin(), line.machines.end());
    std::string machines;
    for (std::size_t k = 0; k < line.machines.size(); ++k) {
        // " or " between every two: a comma would end the line's name.
        if (k > 0) machines += " or ";
        machines += LineMachineName(line.machines[k]);
    }
    line.derived.name = made.name + " - " + machines + line.variant;
    const std::optional<SignatureLine> parsed =
        ParseSignatureLine(LineText(line.derived.name, line.derived.code));
    if (parsed) line.parsed = *parsed;
}

// One byte more than a message shows, so that it can tell a cut name.
std::string HeldName(const SignatureLine& line) { return line.Name.substr(0, kShownNameBytes + 1); }

}  // namespace

bool ScanSignatureFile(SignatureFile& sig, const std::vector<SignatureLine>& candidates,
                       const std::vector<CodeDump>& codes, SignatureFileVerdict& verdict) {
    verdict.beats.assign(candidates.size(), FileLineRef{});
    verdict.winners.assign(codes.size(), FileLineRef{});
    ForEachSignatureLine(sig, nullptr, [&](std::uint64_t number, const SignatureLine& line) {
        for (std::size_t c = 0; c < candidates.size(); ++c) {
            if (verdict.beats[c].number == 0 && BeatsWhereverItMatches(line, candidates[c], true))
                verdict.beats[c] = FileLineRef{number, line.TokenCount, HeldName(line)};
        }
        for (std::size_t f = 0; f < codes.size(); ++f) {
            const std::uint64_t count = Score(line, codes[f]);
            if (count > verdict.winners[f].count)
                verdict.winners[f] = FileLineRef{number, count, HeldName(line)};
        }
    });
    return !sig.failed;
}

MadeLines DeriveMachineLines(std::string_view name, const std::vector<ReadSampleRecord>& records,
                             const MaskRules& rules, std::size_t min_fixed) {
    std::vector<std::uint16_t> machines;
    for (const ReadSampleRecord& record : records) machines.push_back(record.sample.machine);
    std::sort(machines.begin(), machines.end());
    machines.erase(std::unique(machines.begin(), machines.end()), machines.end());
    MadeLines made;
    made.name = std::string(name);
    made.several = machines.size() > 1;
    for (const std::uint16_t machine : machines) {
        const std::string base =
            made.several ? std::string(name) + " - " + LineMachineName(machine) : std::string(name);
        made.groups.push_back(DeriveGroup(machine, base, records, rules, min_fixed));
        MachineGroup& group = made.groups.back();
        group.base_name = base;
        group.printed_index.assign(group.derived.size(), kNone);
        group.useless_index.assign(group.derived.size(), kNone);
        group.joined_index.assign(group.derived.size(), kNone);
        for (std::size_t k = 0; k < group.derived.size(); ++k) {
            const DerivedLine& derived = group.derived[k];
            if (!derived.kept) continue;
            const std::optional<SignatureLine> parsed =
                ParseSignatureLine(LineText(derived.name, derived.code));
            if (!parsed) continue;  // never: a kept line has tokens
            made.candidates.push_back(CandidateLine{made.groups.size() - 1, k, *parsed});
        }
    }
    return made;
}

void ChooseLines(MadeLines& made, const std::vector<FileLineRef>& beats) {
    for (std::size_t c = 0; c < made.candidates.size(); ++c) {
        const CandidateLine& candidate = made.candidates[c];
        MachineGroup& group = made.groups[candidate.group];
        const DerivedLine& derived = group.derived[candidate.cluster];
        UselessLine useless;
        const std::size_t better = FindBetterPrinted(made.printed, candidate.parsed, useless);
        if (better != kNone && made.printed[better].machine != group.machine) {
            // Wherever this line would name a file, the kept line of
            // another machine names it: that line speaks for these samples
            // too, and its name must say their machine.
            MadeLine& kept = made.printed[better];
            const std::vector<std::size_t>& samples = group.derived_samples[candidate.cluster];
            kept.samples.insert(kept.samples.end(), samples.begin(), samples.end());
            std::sort(kept.samples.begin(), kept.samples.end());
            if (std::find(kept.machines.begin(), kept.machines.end(), group.machine) == kept.machines.end()) {
                kept.machines.push_back(group.machine);
                NameJoinedLine(made, kept);
            }
            group.joined_index[candidate.cluster] = better;
            continue;
        }
        bool beaten = better != kNone;
        if (!beaten && c < beats.size() && beats[c].number != 0) {
            useless.by_existing = true;
            useless.by_name = beats[c].name;
            useless.by_number = beats[c].number;
            beaten = true;
        }
        if (beaten) {
            useless.derived = derived;
            useless.samples = group.derived_samples[candidate.cluster];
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
        line.machines = {group.machine};
        line.variant = derived.name.substr(group.base_name.size());
        line.samples = group.derived_samples[candidate.cluster];
        line.parsed = candidate.parsed;
        group.printed_index[candidate.cluster] = made.printed.size();
        made.printed.push_back(std::move(line));
    }
}

MadeLines MakeLines(std::string_view name, const std::vector<ReadSampleRecord>& records,
                    const MaskRules& rules, std::size_t min_fixed) {
    MadeLines made = DeriveMachineLines(name, records, rules, min_fixed);
    ChooseLines(made, {});
    return made;
}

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
