// The signature file, read in order in large blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "signature/block_marks.h"
#include "signature/line_scan.h"
#include "signature/signature.h"

namespace vexa {

constexpr std::size_t kSignatureBlockSize = 65536;

struct SignatureFile {
    PlatformFile file;
    const SignatureText* text = nullptr;  // when set, the bytes come from here, not from `file`
    const std::uint8_t* data = nullptr;   // the block's first byte: in `block`, or in `text`
    std::int64_t next_offset = 0;         // file offset of the next block
    std::int64_t block_offset = 0;        // file offset of the block's first byte
    std::vector<std::uint8_t> block;
    BlockMarks marks;        // the block's CRs and commas
    std::size_t begin = 0;   // next unread byte of the block
    std::size_t end = 0;     // end of usable bytes (stops before a 1Ah)
    bool ctrl_z = false;     // the block held a 1Ah at `end`: the data ends there
    bool exhausted = false;  // no byte is left
    bool failed = false;     // a read failed; nothing more is read

    SignatureFile() = default;
    SignatureFile(const SignatureFile&) = delete;
    SignatureFile& operator=(const SignatureFile&) = delete;
    ~SignatureFile() { CloseFile(file); }
};

// Opens "VEXA.SIG" when the current directory holds it as a plain file.
[[nodiscard]] bool OpenSignatureFile(SignatureFile& sig);

// Opens another signature file the same way, for the tools that read one
// by its name.
[[nodiscard]] bool OpenSignatureFileAt(SignatureFile& sig, const std::string& name);

// Reads a signature text held in memory through the same blocks, as if it
// were the file it was loaded from.
void OpenSignatureText(SignatureFile& sig, const SignatureText& text);

// True when no byte is left or the next byte is 1Ah (or reading failed).
[[nodiscard]] bool SignatureFileEnded(SignatureFile& sig);

// File offset of the next unread byte, once SignatureFileEnded said false.
std::int64_t NextLineOffset(const SignatureFile& sig);

// Feeds the next line, without its line end, into `scan`. CR ends a line
// (a following LF belongs to it), 1Ah ends the data, a lone LF is an
// ordinary byte. False when a read failed before the line was complete.
[[nodiscard]] bool ReadTextLine(SignatureFile& sig, LineScan& scan);

// Reads every line of the open signature file in order and gives each
// signature line to `visit` with its 1-based number (lines cut at CR and
// CR LF; empty lines and comments are counted, not given). With `code`
// set, a line stops being parsed at its first byte token that disagrees
// with the code, as the scorer reads it. A line cut short by a failed read
// ends the reading; `sig.failed` then tells.
void ForEachSignatureLine(SignatureFile& sig, const CodeDump* code,
                          const std::function<void(std::uint64_t, const SignatureLine&)>& visit);

// The best-scoring line so far: its score and its name, held, or too long
// to hold and copied from the signature file when printed.
struct BestName {
    std::uint64_t count = 0;
    std::string text = "Unknow!";
    bool in_file = false;
    std::int64_t offset = 0;
    std::uint64_t length = 0;
};

// Scores, in order, the lines that lie whole in the block read so far, up
// to the first that reaches the block's end (the streaming reader takes
// that one), and keeps the best.
void ScoreLinesInBlock(SignatureFile& sig, const CodeDump& code, BestName& best);

// Scores every line of the open signature file against the code, in
// order, and keeps the best: the whole identification but its last line.
void ScoreSignatureFile(SignatureFile& sig, const CodeDump& code, BestName& best);

// Copies `length` bytes at `offset` of the file to the output.
void WriteFileBytes(Output& out, SignatureFile& sig, std::int64_t offset, std::uint64_t length);

void CloseSignatureFile(SignatureFile& sig);

}  // namespace vexa
