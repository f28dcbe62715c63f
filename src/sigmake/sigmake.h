// Derivation of signature lines from sample files: the entry-point bytes of
// each sample are decoded as instructions, the operands that depend on where
// the linker put things become wildcards, and samples that share a start-up
// routine are merged into one line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "report/report.h"
#include "signature/signature.h"

namespace vexa {

// What the report reads of one sample, and what decoding needs besides.
struct Sample {
    std::uint16_t machine = 0;
    std::uint64_t image_base = 0;
    std::uint32_t size_of_image = 0;
    // Where the code lies: the fill after a jump runs up to the next
    // boundary of the address, not of the dump.
    std::uint32_t entry_rva = 0;
    CodeDump code{};
    // How many leading bytes of `code` are the entry section's own data
    // (inside its raw data, its virtual size and the file): 0 when the
    // entry point is 0 or maps to no section.
    std::size_t code_length = 0;
};

// Why a sample was not read: it is missing or a folder, it could not be
// opened, or it is no PE image (too short, no MZ header, no PE header).
enum class SampleFailure { None, NotFound, IsDirectory, Unreadable, NotPeImage };

// Reads a sample by the report's own steps. On failure, `failure` gets the
// report's failure message ("is a directory" for a folder) and `kind` says
// which failure it was.
[[nodiscard]] bool ReadSample(const std::string& path, Sample& sample, std::string& failure,
                              SampleFailure& kind);
[[nodiscard]] bool ReadSample(const std::string& path, Sample& sample, std::string& failure);

enum class DecodeMode { X86, X86_64, Arm64, BytesOnly };
DecodeMode DecodeModeOf(std::uint16_t machine);
const char* DecodeModeName(DecodeMode mode);

enum class TokenKind : std::uint8_t { Fixed, Operand, Disagree };

// Entry-point code as a line is made from it: every position's byte and
// kind, the instruction length at each position where one starts (0
// elsewhere), and how many leading positions the line may use.
// `exit_end` is the position just after the jump or return that ends the
// routine, when the code was ended there (its fill may follow), else 0.
struct MaskedCode {
    CodeDump bytes{};
    std::array<TokenKind, kCodeDumpSize> kind{};
    std::array<std::uint8_t, kCodeDumpSize> starts{};
    std::size_t length = 0;
    std::size_t exit_end = 0;
};

// The fill after a jump or return is kept up to the next boundary of this
// many bytes after it: whatever the alignment of the function that the
// linker put next, that much fill is there; beyond it, the fill and the
// next function lie wherever that alignment puts them.
constexpr std::uint32_t kFillBoundary = 16;

// How far a sample's code reaches into a line.
struct MaskRules {
    // When the whole code was decoded, the dump's bytes after it follow as
    // one-byte units, compared as they stand.
    bool past_code = false;
    // The code ends after its first unconditional jump or return, and the
    // fill after it up to the fill boundary: what follows is another
    // routine, wherever the linker put it. Without it the code ends so
    // only where fill follows the jump.
    bool end_at_jump = false;
    // Where the fill after the first jump or return that leaves the entry
    // routine ends exactly at the fill boundary, the routine the linker
    // put there is decoded as well: for a toolchain whose entry is a stub
    // that its linker always follows with the same function.
    bool next_routine = false;
    // The code ends after its first call: for an entry that calls into its
    // run-time's start-up first and then runs the program's own code.
    bool end_at_call = false;
};

// Decodes a sample's code by its machine and marks the layout-dependent
// operands. Decoding stops at the end of the code bytes, at the first byte
// that starts no valid instruction, and before an instruction that the 32
// bytes cut. After an unconditional jump or return that fill follows (x86:
// CCh, 90h, 00h, the multi-byte NOPs; ARM64: zero words and NOP), the code
// ends with the fill that reaches no further than the next fill boundary
// of the address; with `end_at_jump`, after every such jump or return.
// Other machines keep every code byte as a one-byte unit.
MaskedCode MaskOperands(const Sample& sample, const MaskRules& rules = {});

// The merge of two: positions up to where their instruction boundaries part
// or either ends; a position is an operand when it is one in either, and a
// disagreement where the bytes differ.
MaskedCode MergeCode(const MaskedCode& a, const MaskedCode& b);

// The line's tokens: positions up to the last fixed byte.
std::size_t TokenCount(const MaskedCode& code);
// What the minimum of fixed bytes is held against: the fixed bytes; for
// code that holds its routine whole, up to and including the jump or
// return that leaves it and the fill kept after it, every byte of the
// routine's own instructions (operands too, but not bytes on which the
// samples disagree), since the line pins all of them.
std::size_t LineWeight(const MaskedCode& code);
std::size_t CountOfKind(const MaskedCode& code, TokenKind kind);  // within TokenCount
std::string TokenText(const MaskedCode& code);                    // "55 8B ?? ..."

constexpr std::size_t kDefaultMinFixed = 8;

struct DerivedLine {
    std::string name;  // empty for a line left out
    MaskedCode code;
    std::vector<std::size_t> members;  // indices of the samples it was made from, ascending
    bool kept = false;                 // a fixed byte, and a weight of at least the minimum
};

// Clusters the samples by start-up routine and gives one line per cluster:
// the largest cluster first, the later ones named "NAME (variant 2)" and so
// on. The result depends only on the samples, not on their order.
std::vector<DerivedLine> DeriveLines(std::string_view name, const std::vector<MaskedCode>& samples,
                                     std::size_t min_fixed);

// Why a name cannot be written as one signature line's name, or nullptr.
const char* NameProblem(std::string_view name);

// The line as the signature file holds it, with its CR LF.
std::string SignatureFileLine(const DerivedLine& line);

// ---- Many samples at once (bulk.cpp) ----

// A sample file to read: named on the command line or in a list, or found
// in a folder, where files that are no PE images are skipped quietly.
struct SamplePath {
    std::string path;
    bool in_folder = false;
};

// The files of the named samples, every folder among them read whole: all
// of them sorted by path, each path once. A folder that cannot be read
// goes into `unreadable_folders`, with what was found of the others kept.
std::vector<SamplePath> ExpandSamplePaths(const std::vector<std::string>& named,
                                          const std::vector<std::string>& listed,
                                          std::vector<std::string>& unreadable_folders);

// The files of a folder and of all folders in it, in no order, each path
// with "/" between its parts on every platform, so that messages, members
// and their order are the same bytes everywhere. A folder that cannot be
// read goes into `unreadable_folders`; the others are still read.
void ListFolderFiles(const std::string& folder, std::vector<std::string>& files,
                     std::vector<std::string>& unreadable_folders);

// The paths of a list: one a line, LF or CR LF, empty lines skipped.
std::vector<std::string> ListedPaths(std::string_view text);

// A machine's name for a line ("x86-64"), and the short name that
// --machine takes ("x64"); a machine of no name is "machine 1234h".
std::string LineMachineName(std::uint16_t machine);
// The machine that --machine names: a short name, any case, or a hex number
// with an "h" after it or "0x" before it. False for anything else.
bool MachineOfOption(std::string_view text, std::uint16_t& machine);
// The short names --machine takes, for the message of a bad one.
std::string MachineOptionNames();

// Text as a message shows it: control bytes (below 20h and 7Fh) as \xNN,
// so that a CR or an escape sequence in a name never reaches the terminal.
std::string ShownText(std::string_view text);
// The same in double quotes, with a quote or backslash inside escaped.
std::string QuotedText(std::string_view text);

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

// Reads a signature file once, by the report's own reader (CR or CR LF
// ends a line, 1Ah ends the data), holding none of its lines, so that a
// file of any size takes memory only for the candidates and the codes.
// False, with `failure` set, when the file cannot be read.
[[nodiscard]] bool ScanSignatureFile(const std::string& path, const std::vector<SignatureLine>& candidates,
                                     const std::vector<CodeDump>& codes, SignatureFileVerdict& verdict,
                                     std::string& failure);

// `earlier` matches wherever `later` does (its fixed bytes among the first
// 32 are a part of those of `later`), and scores at least as much.
bool MatchesWhereverAndScores(const SignatureLine& earlier, const SignatureLine& later, bool strictly_more);

struct MadeLine {
    DerivedLine derived;  // with its name as printed
    std::uint16_t machine = 0;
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
    std::size_t samples = 0;                                // with code at the entry point
    std::vector<std::size_t> no_code;                       // records without code at the entry point
    std::vector<DerivedLine> derived;                       // every cluster, as DeriveLines gives them
    std::vector<std::vector<std::size_t>> derived_samples;  // per cluster, record indices
    // Per cluster: its index among the printed lines, or among the useless
    // ones, or npos.
    std::vector<std::size_t> printed_index;
    std::vector<std::size_t> useless_index;
};

// A cluster that has enough fixed bytes to be printed.
struct CandidateLine {
    std::size_t group = 0;
    std::size_t cluster = 0;
    SignatureLine parsed;  // the line read back
};

struct MadeLines {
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
// the file's first line that does (empty when there is no file).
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
