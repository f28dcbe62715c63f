// vexa-sigmake: derives signature lines from sample files and prints them
// on standard output, with a summary on standard error.
// Usage: vexa-sigmake [--min-fixed N] [--past-code] [--end-at-jump] NAME FILE... [--against FILE|DIR...]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/tool_files.h"
#include "sigmake/sigmake.h"
#include "signature/signature.h"

namespace {

constexpr const char* kUsage =
    "usage: vexa-sigmake [--min-fixed N] [--past-code] [--end-at-jump] NAME FILE... [--against FILE|DIR...]\n"
    "Prints one signature line for each start-up routine that the sample FILEs share.\n"
    "  --min-fixed N   leave out lines with fewer than N fixed bytes (default 8)\n"
    "  --past-code     also compare the bytes after the entry section's code, as they stand\n"
    "  --end-at-jump   end each sample's code after its first unconditional jump or return\n"
    "  --against ...   list the files (folders are searched whole) that the lines would claim\n"
    "  --help, --version\n";

struct Options {
    std::size_t min_fixed = vexa::kDefaultMinFixed;
    std::string name;
    std::vector<std::string> samples;
    std::vector<std::string> against;
    bool help = false;
    bool version = false;
    vexa::MaskRules rules;
};

bool ParseCount(const std::string& text, std::size_t& value) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = static_cast<std::size_t>(std::stoul(text));
    return value <= vexa::kCodeDumpSize;
}

// False for bad usage.
bool ParseOptions(int argc, char** argv, Options& options) {
    bool against = false, have_name = false, options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && (arg == "--help" || arg == "-h")) {
            options.help = true;
        } else if (!options_done && arg == "--version") {
            options.version = true;
        } else if (!options_done && arg == "--min-fixed") {
            if (i + 1 >= argc || !ParseCount(argv[i + 1], options.min_fixed)) return false;
            ++i;
        } else if (!options_done && arg == "--past-code") {
            options.rules.past_code = true;
        } else if (!options_done && arg == "--end-at-jump") {
            options.rules.end_at_jump = true;
        } else if (!options_done && arg == "--against") {
            against = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return false;
        } else if (against) {
            options.against.push_back(arg);
        } else if (!have_name) {
            options.name = arg;
            have_name = true;
        } else {
            options.samples.push_back(arg);
        }
    }
    if (options.help || options.version) return true;
    return have_name && !options.samples.empty() && (!against || !options.against.empty());
}

std::string Hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return std::string(text) + "h";
}

// The files named, folders searched whole, in sorted order.
std::vector<std::string> AgainstFiles(const std::vector<std::string>& names) {
    std::vector<std::string> files;
    for (const std::string& name : names) {
        std::error_code error;
        const std::filesystem::path path = vexa::PathOfName(name);
        if (!std::filesystem::is_directory(path, error)) {
            files.push_back(name);
            continue;
        }
        std::filesystem::recursive_directory_iterator it(path, error), end;
        for (; !error && it != end; it.increment(error)) {
            std::error_code kind_error;
            if (it->is_regular_file(kind_error)) files.push_back(vexa::NameOfPath(it->path()));
        }
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

// The name of the line that the report would give for this code among the
// new lines, or nullptr when none matches.
const std::string* Claim(const std::vector<vexa::DerivedLine>& lines, const vexa::CodeDump& code) {
    const std::string* best = nullptr;
    std::uint64_t best_count = 0;
    for (const vexa::DerivedLine& line : lines) {
        if (!line.kept) continue;
        std::string text = vexa::SignatureFileLine(line);
        text.resize(text.size() - 2);
        const std::optional<vexa::SignatureLine> parsed = vexa::ParseSignatureLine(text);
        if (!parsed) continue;
        vexa::SignaturePattern pattern;
        pattern.fill(' ');
        vexa::BuildSignaturePattern(*parsed, code, pattern);
        const std::uint64_t count = vexa::MatchCount(*parsed, pattern, code);
        if (count > best_count) {
            best_count = count;
            best = &line.name;
        }
    }
    return best;
}

void CheckAgainst(const std::vector<vexa::DerivedLine>& lines, const std::vector<std::string>& names) {
    const std::vector<std::string> files = AgainstFiles(names);
    std::size_t claimed = 0, unread = 0;
    for (const std::string& file : files) {
        vexa::Sample sample;
        std::string failure;
        if (!vexa::ReadSample(file, sample, failure)) {
            ++unread;
            continue;
        }
        const std::string* name = Claim(lines, sample.code);
        if (name == nullptr) continue;
        ++claimed;
        std::cerr << "vexa-sigmake: would claim " << file << " as " << *name << "\n";
    }
    std::cerr << "vexa-sigmake: against " << files.size() << " files (" << unread
              << " not read as PE images): " << claimed << " claimed\n";
}

}  // namespace

int main(int argc, char** argv) {
    vexa::UseBinaryStandardStreams();
    Options options;
    if (!ParseOptions(argc, argv, options)) {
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
        std::cerr << "vexa-sigmake: cannot use the name \"" << options.name << "\": " << problem << "\n";
        return 1;
    }

    // Sorted, so that every message, like the lines, is the same whatever
    // the order of the files given.
    std::vector<std::string> paths = options.samples;
    std::sort(paths.begin(), paths.end());
    std::vector<vexa::Sample> samples(paths.size());
    bool unreadable = false;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::string failure;
        if (!vexa::ReadSample(paths[i], samples[i], failure)) {
            std::cerr << "vexa-sigmake: " << paths[i] << ": " << failure << "\n";
            unreadable = true;
        }
    }
    if (unreadable) return 1;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].machine != samples[0].machine) {
            std::cerr << "vexa-sigmake: samples of different machines: " << paths[0] << " is "
                      << Hex(samples[0].machine) << ", " << paths[i] << " is " << Hex(samples[i].machine)
                      << "\n";
            return 1;
        }
    }
    const vexa::DecodeMode mode = vexa::DecodeModeOf(samples[0].machine);
    if (mode == vexa::DecodeMode::BytesOnly) {
        std::cerr << "vexa-sigmake: machine " << Hex(samples[0].machine)
                  << " is not decoded: lines keep the bytes on which the samples agree\n";
    }
    std::vector<vexa::MaskedCode> masked;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (samples[i].code_length == 0) {
            std::cerr << "vexa-sigmake: " << paths[i] << ": no code at the entry point, left out\n";
            continue;
        }
        masked.push_back(vexa::MaskOperands(samples[i], options.rules));
    }
    const std::vector<vexa::DerivedLine> lines = vexa::DeriveLines(options.name, masked, options.min_fixed);
    std::cerr << "vexa-sigmake: " << masked.size() << " samples (" << vexa::DecodeModeName(mode) << "), "
              << lines.size() << (lines.size() == 1 ? " cluster\n" : " clusters\n");
    std::size_t kept = 0;
    for (const vexa::DerivedLine& line : lines) {
        const std::size_t tokens = vexa::TokenCount(line.code);
        const std::size_t fixed = vexa::CountOfKind(line.code, vexa::TokenKind::Fixed);
        const std::string counts = std::to_string(line.members.size()) + " samples, " +
                                   std::to_string(tokens) + " tokens, " + std::to_string(fixed) + " fixed, " +
                                   std::to_string(vexa::CountOfKind(line.code, vexa::TokenKind::Operand)) +
                                   " wildcarded as operands, " +
                                   std::to_string(vexa::CountOfKind(line.code, vexa::TokenKind::Disagree)) +
                                   " by disagreement";
        if (!line.kept) {
            std::cerr << "vexa-sigmake: left out a line of " << counts << ": fewer than " << options.min_fixed
                      << " fixed bytes would claim unrelated files\n";
            continue;
        }
        ++kept;
        std::cerr << "vexa-sigmake: " << line.name << ": " << counts << "\n";
        const std::string text = vexa::SignatureFileLine(line);
        std::fwrite(text.data(), 1, text.size(), stdout);
    }
    std::fflush(stdout);
    if (kept == 0) {
        std::cerr << "vexa-sigmake: no line is left\n";
        return 1;
    }
    if (!options.against.empty()) CheckAgainst(lines, options.against);
    return 0;
}
