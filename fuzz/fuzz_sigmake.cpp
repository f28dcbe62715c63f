// Drives the signature maker's derivation on one input: the input is cut at
// every sample separator into up to eight sample files, each read as the
// tool reads it, and the samples of each machine are derived into lines.
// Beyond "no crash", it checks what every derivation must give, and aborts
// when it does not.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "sigmake/sigmake.h"
#include "signature/signature.h"

namespace {

constexpr std::size_t kMostSamples = 8;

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

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vexa-sigmake-fuzz-XXXXXX";
    Require(mkdtemp(&pattern[0]) != nullptr, "a temporary directory can be made");
    Require(chdir(pattern.c_str()) == 0, "the temporary directory can be entered");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<vexa::Sample> samples;
    std::size_t start = 0;
    while (samples.size() < kMostSamples && start <= all.size()) {
        const std::size_t at = all.find(vexa_fuzz::kSampleSeparator, start);
        const std::string_view piece =
            all.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        const std::string name = "sample" + std::to_string(samples.size()) + ".exe";
        WriteWhole(name, piece);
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
        }
        CheckLines(vexa::DeriveLines("Fuzz", whole, vexa::kDefaultMinFixed), group, vexa::kDefaultMinFixed);
        for (const std::size_t min_fixed : {std::size_t{0}, vexa::kDefaultMinFixed}) {
            const std::vector<vexa::DerivedLine> lines = vexa::DeriveLines("Fuzz", masked, min_fixed);
            CheckLines(lines, group, min_fixed);
            std::vector<vexa::MaskedCode> reversed(masked.rbegin(), masked.rend());
            Require(Lines(vexa::DeriveLines("Fuzz", reversed, min_fixed)) == Lines(lines),
                    "the order of the samples changes no line");
        }
    }
    return 0;
}
