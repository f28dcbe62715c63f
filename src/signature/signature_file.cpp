#include "signature/signature_file.h"

#include <cstring>
#include <string>

namespace vexa {
namespace {

constexpr char kSignatureFileName[] = "VEXA.SIG";
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;

// Makes sure a byte is waiting unless the data has ended. False at the end.
bool FillBlock(SignatureFile& sig) {
    if (sig.begin < sig.end) return true;
    if (sig.ctrl_z || sig.exhausted || sig.failed) return false;
    const std::int64_t got = ReadFileAt(sig.file, sig.next_offset, sig.block.data(), sig.block.size());
    if (got < 0) {
        sig.failed = true;
        return false;
    }
    if (got == 0) {
        sig.exhausted = true;
        return false;
    }
    sig.block_offset = sig.next_offset;
    sig.next_offset += got;
    sig.begin = 0;
    const std::size_t size = static_cast<std::size_t>(got);
    MarkBlock(sig.marks, sig.block.data(), size);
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
    PrepareBlockMarks(sig.marks, kSignatureBlockSize);
    return true;
}

bool SignatureFileEnded(SignatureFile& sig) { return !FillBlock(sig); }

std::int64_t NextLineOffset(const SignatureFile& sig) {
    return sig.block_offset + static_cast<std::int64_t>(sig.begin);
}

bool ReadTextLine(SignatureFile& sig, LineScan& scan) {
    while (FillBlock(sig)) {
        const std::uint8_t* start = sig.block.data() + sig.begin;
        const std::size_t available = sig.end - sig.begin;
        const void* cr = std::memchr(start, kCarriageReturn, available);
        const std::size_t length =
            cr != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - start)
                          : available;
        FeedLineScan(scan, start, length);
        sig.begin += length;
        if (cr == nullptr) continue;
        sig.begin += 1;  // the CR
        scan.offset += 1;
        if (FillBlock(sig) && sig.block[sig.begin] == kLineFeed) {
            sig.begin += 1;
            scan.offset += 1;
        }
        return !sig.failed;
    }
    return !sig.failed;
}

void ScoreLinesInBlock(SignatureFile& sig, const CodeDump& code, BestName& best) {
    const std::uint8_t* const block = sig.block.data();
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
                sig.begin = line;
                return;
            }
            crs = cr_marks[word];
        }
        const std::size_t cr = 64 * word + static_cast<std::size_t>(__builtin_ctzll(crs));
        crs &= crs - 1;
        // A line whose CR ends the block (a LF may follow in the next
        // block) is left to the streaming reader.
        if (cr + 1 >= end) break;
        // Names are short: their comma is almost always in the first 64
        // bytes.
        const std::size_t near = line + DistanceToMark(comma_marks, line);
        std::size_t comma = near < cr ? near : cr;
        if (near - line == 64 && near < cr) {
            const void* far = std::memchr(block + near, ',', cr - near);
            comma =
                far != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(far) - block) : cr;
        }
        const WholeLineScore score = ScoreWholeLine(block + line, block + cr, block + comma, code);
        if (score.count > best.count) {
            // A line inside one block is shorter than the longest name held.
            best.count = score.count;
            best.text.assign(reinterpret_cast<const char*>(score.name), score.name_length);
            best.in_file = false;
        }
        line = cr + 1;
        if (block[line] == kLineFeed) ++line;
    }
    sig.begin = line;
}

void WriteFileBytes(Output& out, SignatureFile& sig, std::int64_t offset, std::uint64_t length) {
    std::string piece;
    while (length > 0) {
        const std::size_t size =
            length < kSignatureBlockSize ? static_cast<std::size_t>(length) : kSignatureBlockSize;
        const std::int64_t got = ReadFileAt(sig.file, offset, sig.block.data(), size);
        if (got <= 0) return;
        piece.assign(sig.block.begin(), sig.block.begin() + static_cast<std::ptrdiff_t>(got));
        WriteText(out, piece);
        offset += got;
        length -= static_cast<std::uint64_t>(got);
    }
}

void CloseSignatureFile(SignatureFile& sig) { CloseFile(sig.file); }

}  // namespace vexa
