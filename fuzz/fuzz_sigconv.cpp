// Drives the userdb converter of vexa-sigconv on one input, the database's
// text. Beyond "no crash", it checks that every line written reads back
// through the tool's own parser as the signature it stands for, and that
// the summary's counts agree with the lines written; it aborts when not.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "companion/options.h"
#include "fuzz_command.h"
#include "sigconv/check.h"
#include "sigconv/sigconv.h"
#include "sigconv/sigconv_run.h"
#include "signature/signature.h"

namespace {

using vexa_fuzz::Require;

// The tokens of a written byte list: two hex digits or "??" each, single
// spaces between them.
std::size_t WellFormedTokens(std::string_view list) {
    std::size_t tokens = 0;
    for (std::size_t at = 0; at < list.size(); at += 3) {
        Require(at + 2 <= list.size(), "a token has two characters");
        const char high = list[at], low = list[at + 1];
        const bool wildcard = high == '?' && low == '?';
        const bool hex = ((vexa::kHexDigits.value[static_cast<unsigned char>(high)] |
                           vexa::kHexDigits.value[static_cast<unsigned char>(low)]) &
                          vexa::kNotAHexDigit) == 0;
        Require(wildcard || hex, "a token is a byte or ??");
        Require(at + 2 == list.size() || list[at + 2] == ' ', "tokens are parted by one space");
        ++tokens;
    }
    return tokens;
}

// "--CLI" (fuzz_command.h): vexa-sigconv from its command line, in the
// tree, its standard output chosen by the first digit, standard input the
// tree's "stdin" when the second is odd. Beside what every such run shows,
// a conversion writes the database's lines and, done, says its counts;
// a check writes its findings and ends with 1 exactly when it found an
// error.
void CheckCommandLine(std::string_view bytes) {
    const vexa_fuzz::fs::path& root = vexa_fuzz::TreeRoot();
    if (root.empty()) return;
    const vexa_fuzz::CommandInput input =
        vexa_fuzz::SplitCommandInput(bytes.substr(vexa_fuzz::kCommandPrefix.size()), "vexa-sigconv");
    const vexa_fuzz::fs::path tree = vexa_fuzz::FreshTree(root);
    vexa_fuzz::BuildTree(tree, input.tree);
    if (vexa::AsksForCompletions(input.args)) {
        vexa_fuzz::CheckAnswer(vexa::SigconvProgram(), input.args, vexa::OptionsOutcome::Run, "");
        return;
    }
    vexa::SigconvRequest request;
    std::string error;
    const vexa::OptionsOutcome outcome = vexa::ParseSigconvRequest(input.args, request, error);
    if (outcome == vexa::OptionsOutcome::Usage) {
        const std::string line = vexa::UsageErrorLine("vexa-sigconv", error);
        Require(!error.empty() && line.find('\n') == line.size() - 1, "a usage error is one line");
    }
    if (outcome != vexa::OptionsOutcome::Run) {
        vexa_fuzz::CheckAnswer(vexa::SigconvProgram(), input.args, outcome, error);
        return;
    }
    vexa_fuzz::InTree place;
    if (!vexa_fuzz::EnterTree(place, tree)) return;
    const std::string standard_input =
        vexa_fuzz::StandardInputOfTree(vexa_fuzz::Choice(input.choices, 1) % 2 == 1);
    const std::string file = request.file == "-" ? standard_input : request.file;
    if (!file.empty() && !vexa_fuzz::SafeInTree(file)) {
        vexa_fuzz::LeaveTree(place);
        return;
    }
    const std::string text = file.empty() ? std::string() : vexa_fuzz::ReadBack(file);
    const auto target =
        static_cast<vexa_fuzz::OutputTarget>(vexa_fuzz::Choice(input.choices, 0) % vexa_fuzz::kOutputTargets);
    std::string captured;
    const auto run = [&](std::string* capture) {
        vexa::ToolOutput out;
        out.program = "vexa-sigconv";
        out.capture = capture;
        return vexa::RunSigconv(request, out);
    };
    vexa_fuzz::StreamsRun real, whole;
    const bool made = vexa_fuzz::RunOnStreams(
        root, standard_input, target, [&] { return run(nullptr); }, real);
    const bool made_whole = vexa_fuzz::RunOnStreams(
        root, standard_input, vexa_fuzz::OutputTarget::Null, [&] { return run(&captured); }, whole);
    vexa_fuzz::LeaveTree(place);
    if (!made || !made_whole) return;
    vexa_fuzz::CheckStreamsRun("vexa-sigconv", target, real, captured, whole.status, true);
    if (whole.status == vexa::kExitFailed) {
        Require(captured.empty() && whole.said.find("vexa-sigconv: cannot read ") == 0,
                "a file that cannot be read is told, and nothing is written");
        return;
    }
    if (request.check) {
        vexa::FileCheck check;
        check.sink = [](const vexa::Finding&) {};
        vexa::CheckSignatureFile(text, check);
        Require(whole.status == (check.errors > 0 ? vexa::kExitIncomplete : vexa::kExitDone),
                "a check ends with 1 exactly when it found an error");
        const std::string summary = vexa::CheckSummary(check);
        Require(captured.size() >= summary.size() &&
                    captured.compare(captured.size() - summary.size(), summary.size(), summary) == 0,
                "a check's findings end with its summary");
        return;
    }
    const vexa::Conversion conversion = vexa::ConvertUserDb(text);
    Require(whole.status == vexa::kExitDone && captured == conversion.lines,
            "a conversion writes the database's lines");
    Require(
        whole.said.rfind("vexa-sigconv: converted " + std::to_string(conversion.converted) + ", ", 0) == 0,
        "a conversion done says its counts");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    vexa_fuzz::KeepSanitizerReports();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.rfind(vexa_fuzz::kCommandPrefix, 0) == 0) {
        CheckCommandLine(text);
        return 0;
    }
    const vexa::Conversion conversion = vexa::ConvertUserDb(text);
    const std::string_view lines = conversion.lines;
    std::size_t signatures = 0, loosened_notes = 0, start = 0;
    while (start < lines.size()) {
        const std::size_t end = lines.find("\r\n", start);
        Require(end != std::string_view::npos, "every line ends in CR LF");
        const std::string_view line = lines.substr(start, end - start);
        start = end + 2;
        Require(line.find_first_of("\r\n\x1A") == std::string_view::npos,
                "a line holds no line end and no 1Ah");
        const std::optional<vexa::SignatureLine> parsed = vexa::ParseSignatureLine(line);
        if (line.rfind("#loosened: ", 0) == 0) {
            Require(!parsed.has_value(), "a note reads as a comment");
            ++loosened_notes;
            continue;
        }
        Require(parsed.has_value(), "every other line reads as a signature");
        ++signatures;
        const std::size_t comma = line.find(", ");
        Require(comma != std::string_view::npos && comma > 0, "a signature line is NAME, TOKENS");
        const std::string_view name = line.substr(0, comma);
        Require(name.find(',') == std::string_view::npos, "the name holds no comma");
        Require(name.front() != ' ' && name.back() != ' ' && name.front() != '#',
                "the name reads back unchanged");
        if (name.size() <= vexa::kNameHeldBytes) Require(parsed->Name == name, "the name reads back");
        Require(parsed->NameLength == name.size(), "the whole name is the name");
        const std::string_view list = line.substr(comma + 2);
        Require(parsed->TokenCount == WellFormedTokens(list), "every token reads back");
        for (std::size_t j = 0; j < parsed->TokenCount && j < vexa::kCodeDumpSize; ++j) {
            const std::string_view token = list.substr(3 * j, 2);
            Require(parsed->Tokens[j].wildcard == (token == "??"), "a ?? is a wildcard, a byte is not");
            if (!parsed->Tokens[j].wildcard)
                Require(parsed->Tokens[j].byte == vexa::TokenByte(token), "a byte reads back as itself");
        }
    }
    Require(signatures == conversion.converted, "the count of converted entries is the lines written");
    Require(loosened_notes == conversion.loosened && conversion.loosened <= conversion.converted,
            "every loosened entry has its note");
    return 0;
}
