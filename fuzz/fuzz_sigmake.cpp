// Drives the signature maker's derivation on one input: the bytes after a
// "--VEXA.SIG--" line are an existing signature file, the bytes before it
// are cut at every sample separator into up to sixteen sample files, spread
// over a few nested folders, each read as the tool reads it. The samples of
// each machine are derived into lines, and the folders are taken whole as
// the tool takes them, samples of all machines at once. Beyond "no crash",
// it checks what every derivation must give, and aborts when it does not.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "companion/machines.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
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
            std::string failure;
            Require(vexa::ScanSignatureFile("own.sig", candidates, codes, verdict, failure),
                    "the signature file is read");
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
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vexa-sigmake-fuzz-XXXXXX";
    Require(mkdtemp(&pattern[0]) != nullptr, "a temporary directory can be made");
    Require(chdir(pattern.c_str()) == 0, "the temporary directory can be entered");
    return 0;
}

// The maker's command line, read by the companion programs' one parser: an
// input that begins with "--ARGS" and a line end is the arguments, cut at
// NUL bytes.
void CheckMakerOptions(std::string_view bytes) {
    const std::vector<std::string> args = vexa_fuzz::ArgumentsAtNul(bytes);
    vexa::MakerOptions options;
    std::string error;
    if (!vexa::ParseMakerOptions(args, options, error)) {
        Require(!error.empty() && error.find('\n') == std::string::npos, "a usage error is one line");
        return;
    }
    if (options.help || options.version) return;
    Require(!options.samples.empty() || !options.lists.empty(), "a run has samples");
    Require(options.min_fixed <= vexa::kCodeDumpSize, "the minimum fits the dump");
    Require(options.samples.size() + options.against.size() < args.size(),
            "the name is an argument of its own");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.rfind("--ARGS\n", 0) == 0) {
        CheckMakerOptions(bytes.substr(7));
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
