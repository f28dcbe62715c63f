#include "signature/signature_file.h"

#include <cstring>
#include <string>

#include "run/run.h"

namespace vexa {
namespace {

constexpr char kSignatureFileName[] = "VEXA.SIG";
constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kEndOfFile = 0x1A;

// Makes sure a byte is waiting unless the data has ended. False at the end.
bool FillBlock(SignatureFile& sig) {
    if (sig.begin < sig.end) return true;
    if (sig.ctrl_z || sig.exhausted || sig.failed) return false;
    const std::int64_t got =
        ReadFileAt(sig.file, sig.next_offset, sig.block.data(), sig.block.size());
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
    sig.end = static_cast<std::size_t>(got);
    const void* ctrl_z = std::memchr(sig.block.data(), kEndOfFile, sig.end);
    if (ctrl_z != nullptr) {
        sig.end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ctrl_z) - sig.block.data());
        sig.ctrl_z = true;
    }
    return sig.begin < sig.end;
}

}  // namespace

bool OpenSignatureFile(SignatureFile& sig) {
    if (!FileExists(kSignatureFileName)) return false;
    if (!OpenFileForReading(kSignatureFileName, FileSharing::Exclusive, sig.file)) return false;
    sig.block.assign(kSignatureBlockSize, 0);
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

void SkipLinesScoringNothing(SignatureFile& sig, const CodeDump& code) {
    const std::uint8_t* const block = sig.block.data();
    const std::uint8_t* const end = block + sig.end;
    const std::uint8_t* p = block + sig.begin;
    while (p < end) {
        const std::uint8_t* cr = EndOfLineScoringNothing(p, end, code);
        // A line to parse, or one whose CR ends the block (a LF may follow
        // in the next block), is left to the full reader.
        if (cr == nullptr || cr + 1 >= end) break;
        p = cr + 1;
        if (*p == kLineFeed) ++p;
    }
    sig.begin = static_cast<std::size_t>(p - block);
}

void WriteFileBytes(Output& out, SignatureFile& sig, std::int64_t offset, std::uint64_t length) {
    std::string piece;
    while (length > 0) {
        const std::size_t size =
            length < kSignatureBlockSize ? static_cast<std::size_t>(length) : kSignatureBlockSize;
        const std::int64_t got = ReadFileAt(sig.file, offset, sig.block.data(), size);
        if (got <= 0) return;
        piece.assign(sig.block.begin(), sig.block.begin() + got);
        WriteText(out, piece);
        offset += got;
        length -= static_cast<std::uint64_t>(got);
    }
}

void CloseSignatureFile(SignatureFile& sig) { CloseFile(sig.file); }

}  // namespace vexa
