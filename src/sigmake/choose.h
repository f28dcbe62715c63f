// Choosing: the lines of samples of several machines derived per machine,
// and the lines worth printing chosen among them, against each other and
// against the lines of an existing signature file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sigmake/derive.h"
#include "signature/signature.h"
#include "signature/signature_file.h"

namespace vexa {

// One read sample, with only what derivation and the messages need.
struct ReadSampleRecord {
    std::string path;
    Sample sample;
};

// A line of an existing signature file: its 1-based number (lines cut at
// CR and CR LF; 0 for none), its score, and the first kShownNameBytes + 1
// bytes of its name: a message shows kShownNameBytes and "..." for more.
constexpr std::size_t kShownNameBytes = 256;
struct FileLineRef {
    std::uint64_t number = 0;
    std::uint64_t count = 0;
    std::string name;
};

// What an existing signature file says about the new lines and the files
// they are compared with: per candidate line, the first line of the file
// that scores more wherever the candidate matches; per code, the line of
// the file that names it (the highest score, the earlier on a tie).
struct SignatureFileVerdict {
    std::vector<FileLineRef> beats;
    std::vector<FileLineRef> winners;
};

// Reads an open signature file once, by the report's own reader (CR or
// CR LF ends a line, 1Ah ends the data), holding none of its lines, so
// that a file of any size takes memory only for the candidates and the
// codes. False when a read failed.
[[nodiscard]] bool ScanSignatureFile(SignatureFile& sig, const std::vector<SignatureLine>& candidates,
                                     const std::vector<CodeDump>& codes, SignatureFileVerdict& verdict);

struct MadeLine {
    DerivedLine derived;  // with its name as printed
    std::uint16_t machine = 0;
    // Every machine of its samples: a line that the lines of other machines
    // join (the same bytes, or beaten by it wherever they match) names them
    // all, so that its name states no machine its samples contradict.
    std::vector<std::uint16_t> machines;
    std::string variant;               // what its name says after the machine: " (variant 2)"
    std::vector<std::size_t> samples;  // indices into the records, ascending
    SignatureLine parsed;              // the printed line read back
};

// Why a line of enough fixed bytes was not printed.
struct UselessLine {
    DerivedLine derived;  // its name as it would have been
    std::vector<std::size_t> samples;
    bool same_bytes = false;   // byte for byte the list of `by`
    bool by_existing = false;  // `by` is a line of the signature file
    std::string by_name;
    std::uint64_t by_number = 0;  // its line number there
};

struct MachineGroup {
    std::uint16_t machine = 0;
    std::string base_name;                                  // NAME, or NAME - MACHINE
    std::size_t samples = 0;                                // with code at the entry point
    std::vector<std::size_t> no_code;                       // records without code at the entry point
    std::vector<DerivedLine> derived;                       // every cluster, as DeriveLines gives them
    std::vector<std::vector<std::size_t>> derived_samples;  // per cluster, record indices
    // Per cluster: its index among the printed lines, or among the useless
    // ones, or npos.
    std::vector<std::size_t> printed_index;
    std::vector<std::size_t> useless_index;
    // Per cluster: the printed line of another machine that it joined, or npos.
    std::vector<std::size_t> joined_index;
};

// A cluster that has enough fixed bytes to be printed.
struct CandidateLine {
    std::size_t group = 0;
    std::size_t cluster = 0;
    SignatureLine parsed;  // the line read back
};

struct MadeLines {
    std::string name;                  // the NAME of the lines
    bool several = false;              // samples of several machines: names say the machine
    std::vector<MachineGroup> groups;  // by machine number
    std::vector<CandidateLine> candidates;
    std::vector<MadeLine> printed;  // in the order printed
    std::vector<UselessLine> useless;
};

// Derives the records' lines per machine (machines in ascending order,
// "NAME - MACHINE" when there are several). Every cluster of enough fixed
// bytes becomes a candidate, in the order they would be printed.
MadeLines DeriveMachineLines(std::string_view name, const std::vector<ReadSampleRecord>& records,
                             const MaskRules& rules, std::size_t min_fixed);

// Keeps, in order, only the candidates that no candidate kept before them
// beats wherever they match, and that no line of a signature file beats,
// its lines being put after the new ones: `beats` holds, per candidate,
// the file's first line that does (empty when there is no file). A
// candidate beaten by a kept line of another machine joins that line,
// whose name then says every machine of its samples.
void ChooseLines(MadeLines& made, const std::vector<FileLineRef>& beats);

// Both, without a signature file.
MadeLines MakeLines(std::string_view name, const std::vector<ReadSampleRecord>& records,
                    const MaskRules& rules, std::size_t min_fixed);

// The printed line that names `code`, the new lines going before those of
// the signature file, whose line for the code is `file_winner` (number 0
// for none): the index of the printed line, or npos when none scores or
// the file's line scores more.
std::size_t WinningLine(const std::vector<MadeLine>& printed, const FileLineRef& file_winner,
                        const CodeDump& code);

}  // namespace vexa
