/*
 * Supplies signature lines from an open file or from a text in memory, one block at a time.
 * FillBlock is the single way to new bytes: it loads and marks a block once the window from begin
 * to end is used up, and remembers why the data ended. ScoreLinesInBlock scores lines lying whole
 * in the loaded block and leaves begin at the first line it can't finish, which ReadTextLine then
 * feeds to a LineScan across block borders. One of the open functions must come first, and
 * SignatureFileEnded must load a block before ScoreLinesInBlock runs.
 */
#include "signature/signature_file.h"

#include <cstring>
#include <string>

namespace vexa {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;

// Where the next block lies in a text held in memory: the bytes are used in
// place, so `data` points into the text. Gives what ReadFileAt would.
std::int64_t TextBlockAt(SignatureFile& sig, std::int64_t offset) {
    const std::vector<std::uint8_t>& bytes = sig.text->bytes;
    const std::size_t held = bytes.size();
    const std::size_t at = static_cast<std::size_t>(offset);
    // A read failure met while loading shows up here only after the held bytes are used up, just
    // as it would when reading the file itself.
    if (at >= held) return sig.text->read_failed ? -1 : 0;
    sig.data = bytes.data() + at;
    const std::size_t left = held - at;
    // With blocks of 64 KiB, a text of 100000 bytes gives 65536, then 34464, then 0 or -1.
    return static_cast<std::int64_t>(left < kSignatureBlockSize ? left : kSignatureBlockSize);
}

// Makes sure a byte is waiting unless the data has ended. False at the end.
bool FillBlock(SignatureFile& sig) {
    if (sig.begin < sig.end) return true;
    // Each of these ends is final: no further read is tried, so repeated calls at the end keep
    // giving false.
    if (sig.ctrl_z || sig.exhausted || sig.failed) return false;
    const std::int64_t got = sig.text != nullptr
                                 ? TextBlockAt(sig, sig.next_offset)
                                 : ReadFileAt(sig.file, sig.next_offset, sig.block.data(), sig.block.size());
    if (got < 0) {
        sig.failed = true;
        return false;
    }
    if (got == 0) {
        sig.exhausted = true;
        return false;
    }
    // Taken before next_offset moves on, so that block_offset + begin is the source offset of the
    // next unread byte.
    sig.block_offset = sig.next_offset;
    sig.next_offset += got;
    sig.begin = 0;
    const std::size_t size = static_cast<std::size_t>(got);
    MarkBlock(sig.marks, sig.data, size);
    // A 1Ah at index 10 of a 100-byte block gives end 10 and sets ctrl_z, so nothing after it is
    // read. A 1Ah at index 0 leaves an empty window, and the call returns false at once.
    sig.end = sig.marks.usable;
    sig.ctrl_z = sig.end < size;
    return sig.begin < sig.end;
}

}  // namespace

bool OpenSignatureFile(SignatureFile& sig) { return OpenSignatureFileAt(sig, kSignatureFileName); }

bool OpenSignatureFileAt(SignatureFile& sig, const std::string& name) {
    if (!FileExists(name)) return false;
    if (!OpenFileForReading(name, FileSharing::Exclusive, sig.file)) return false;
    sig.block.assign(kSignatureBlockSize, 0);
    sig.data = sig.block.data();
    PrepareBlockMarks(sig.marks, kSignatureBlockSize);
    return true;
}

void OpenSignatureText(SignatureFile& sig, const SignatureText& text) {
    // The text is referenced, not copied, so it must outlive sig and its bytes must not be
    // reallocated meanwhile.
    sig.text = &text;
    sig.data = text.bytes.data();
    PrepareBlockMarks(sig.marks, kSignatureBlockSize);
}

bool LoadSignatureText(const std::string& name, SignatureText& text) {
    text.bytes.clear();
    text.read_failed = false;
    PlatformFile file;
    if (!OpenFileForReading(name, FileSharing::Exclusive, file)) return false;
    // The same blocks as the report's reader asks for, so that a failed
    // read cuts the text where it would cut the report's reading.
    std::int64_t offset = 0;
    for (;;) {
        const std::size_t held = text.bytes.size();
        // Room for a full block is added before the read and cut back to what arrived, so a short
        // read leaves no zero bytes in the text.
        text.bytes.resize(held + kSignatureBlockSize);
        const std::int64_t got = ReadFileAt(file, offset, text.bytes.data() + held, kSignatureBlockSize);
        if (got <= 0) {
            text.bytes.resize(held);
            // A failed read still makes the load succeed: the bytes before it stay, and the flag
            // passes the failure on to TextBlockAt.
            text.read_failed = got < 0;
            break;
        }
        text.bytes.resize(held + static_cast<std::size_t>(got));
        offset += got;
    }
    text.bytes.shrink_to_fit();
    CloseFile(file);
    return true;
}

// Not a mere query: it may read the next block, replacing the data and marks of the used-up one.
bool SignatureFileEnded(SignatureFile& sig) { return !FillBlock(sig); }

std::int64_t NextLineOffset(const SignatureFile& sig) {
    return sig.block_offset + static_cast<std::int64_t>(sig.begin);
}

// Feeds one line without its line end. False means a read failed, even if that was only the look
// for a LF after a CR; a line ended by the end of the data or by a 1Ah gives true.
bool ReadTextLine(SignatureFile& sig, LineScan& scan) {
    while (FillBlock(sig)) {
        const std::uint8_t* start = sig.data + sig.begin;
        const std::size_t available = sig.end - sig.begin;
        const void* cr = std::memchr(start, kCarriageReturn, available);
        const std::size_t length =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - start)
                          : available;
        FeedLineScan(scan, start, length);
        sig.begin += length;
        // The line goes on in the next block, or ends here if FillBlock finds no more data.
        if (cr == nullptr) continue;
        sig.begin += 1;  // the CR
        scan.offset += 1;
        // The CR may have been the block's last byte, so the LF may have to be fetched as the
        // first byte of the next block.
        if (FillBlock(sig) && sig.data[sig.begin] == kLineFeed) {
            sig.begin += 1;
            scan.offset += 1;
        }
        return !sig.failed;
    }
    return !sig.failed;
}

void ForEachSignatureLine(SignatureFile& sig, const CodeDump* code,
                          const std::function<void(std::uint64_t, const SignatureLine&)>& visit) {
    LineScan scan;
    std::uint64_t number = 0;
    while (!SignatureFileEnded(sig)) {
        // Counted before parsing, so comments and empty lines take a number too although they are
        // not visited.
        ++number;
        StartLineScan(scan, code, NextLineOffset(sig));
        if (!ReadTextLine(sig, scan)) break;
        const std::optional<SignatureLine> line = FinishLineScan(scan);
        if (line) visit(number, *line);
    }
}

void ScoreLinesInBlock(SignatureFile& sig, const CodeDump& code, BestName& best) {
    const std::uint8_t* const block = sig.data;
    const std::uint64_t* const cr_marks = sig.marks.cr_marks.data();
    const std::uint64_t* const comma_marks = sig.marks.comma_marks.data();
    const std::size_t end = sig.end;
    const std::size_t words = (end + 63) / 64;
    std::size_t line = sig.begin;
    // The CRs at or after the line's start, taken in order from their marks.
    std::size_t word = line / 64;
    std::uint64_t crs = word < words ? cr_marks[word] & (~std::uint64_t{0} << (line % 64)) : 0;
    for (;;) {
        while (crs == 0) {
            if (++word >= words) {
                // No CR is left in the block, so the unfinished line is handed over from its first
                // byte.
                sig.begin = line;
                return;
            }
            crs = cr_marks[word];
        }
        const std::size_t cr = 64 * word + static_cast<std::size_t>(__builtin_ctzll(crs));
        // Clears the lowest set bit, the CR just taken, so the next round finds the following one.
        crs &= crs - 1;
        // A line whose CR ends the block (a LF may follow in the next
        // block) is left to the streaming reader.
        if (cr + 1 >= end) break;
        // Names are short: their comma is almost always in the first 64
        // bytes.
        const std::size_t near = line + DistanceToMark(comma_marks, line);
        // The nearest comma may belong to a later line; a position at or past the CR means this
        // line has none.
        std::size_t comma = near < cr ? near : cr;
        // A distance of 64 means no comma in the first 64 bytes. For a line at 100 with its CR at
        // 300, the search goes on from 164 up to the CR.
        if (near - line == 64 && near < cr) {
            const void* far = std::memchr(block + near, ',', cr - near);
            comma =
                far != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(far) - block) : cr;
        }
        const WholeLineScore score = ScoreWholeLine(block + line, block + cr, block + comma, code);
        // Strictly greater, so the earliest line wins a tie and a score of 0 never replaces
        // anything.
        if (score.count > best.count) {
            // A line inside one block is shorter than the longest name held.
            best.count = score.count;
            best.text.assign(reinterpret_cast<const char*>(score.name), score.name_length);
            best.in_file = false;
        }
        line = cr + 1;
        // This byte is inside the block because a CR at the block's end has already left the loop.
        if (block[line] == kLineFeed) ++line;
    }
    sig.begin = line;
}

// Copies up to length bytes from offset to the output, and quietly writes fewer if the source ends
// or a read fails. For a file it reuses sig.block as its buffer, overwriting the loaded block, so
// it belongs after the scoring.
void WriteFileBytes(Output& out, SignatureFile& sig, std::int64_t offset, std::uint64_t length) {
    if (sig.text != nullptr) {
        const std::vector<std::uint8_t>& bytes = sig.text->bytes;
        const std::size_t at = static_cast<std::size_t>(offset);
        if (offset < 0 || at >= bytes.size()) return;
        const std::size_t left = bytes.size() - at;
        const std::size_t size = length < left ? static_cast<std::size_t>(length) : left;
        WriteText(out, std::string_view(reinterpret_cast<const char*>(bytes.data() + at), size));
        return;
    }
    std::string piece;
    while (length > 0) {
        const std::size_t size =
            length < kSignatureBlockSize ? static_cast<std::size_t>(length) : kSignatureBlockSize;
        const std::int64_t got = ReadFileAt(sig.file, offset, sig.block.data(), size);
        if (got <= 0) return;
        piece.assign(sig.block.begin(), sig.block.begin() + static_cast<std::ptrdiff_t>(got));
        WriteText(out, piece);
        // Advances by what was really read, so a short read is continued from where it stopped.
        offset += got;
        length -= static_cast<std::uint64_t>(got);
    }
}

void CloseSignatureFile(SignatureFile& sig) { CloseFile(sig.file); }

}  // namespace vexa
