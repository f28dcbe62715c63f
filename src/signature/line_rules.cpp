/*
 * Splits signature text into lines, decides whether one line beats another, and spots whole-file
 * shapes that deserve a warning. For the comparison, ShapeOfLine packs a parsed line into a bit
 * mask plus bytes, so two lines are compared by mask first and by byte second. For the warnings, a
 * TextShape carries its state from one FeedTextShape call to the next, so a file may arrive in
 * pieces, and TextShapeWarning judges the result afterwards.
 */
#include "signature/line_rules.h"

namespace vexa {

std::string_view SignatureData(std::string_view file) { return file.substr(0, file.find('\x1A')); }

// For A CR LF B, the first call gives "A" and moves position to 3; the second gives "B" and moves
// it to 5, one past the size of 4, which is why the end is tested with >=.
bool NextSignatureLine(std::string_view data, std::size_t& position, std::string_view& line) {
    if (position >= data.size()) return false;
    std::size_t end = data.find('\r', position);
    if (end == std::string_view::npos) end = data.size();
    line = data.substr(position, end - position);
    position = end + 1;
    if (position < data.size() && data[position] == '\n') ++position;
    return true;
}

LineShape ShapeOfLine(const SignatureLine& line) {
    LineShape shape;
    shape.count = line.TokenCount;
    // TokenCount may exceed the places held in Tokens and in the mask, so the loop is capped while
    // count keeps the full number.
    const std::uint64_t compared = line.TokenCount < kCodeDumpSize ? line.TokenCount : kCodeDumpSize;
    for (std::size_t j = 0; j < compared; ++j) {
        if (line.Tokens[j].wildcard) continue;
        shape.fixed |= 1u << j;
        shape.bytes[j] = line.Tokens[j].byte;
    }
    return shape;
}

std::size_t FixedByteCount(const LineShape& shape) {
    std::size_t fixed = 0;
    for (std::size_t j = 0; j < kCodeDumpSize; ++j) fixed += shape.fixed >> j & 1u;
    return fixed;
}

bool BeatsWhereverItMatches(const LineShape& earlier, const LineShape& later, bool strictly_more) {
    if (strictly_more ? earlier.count <= later.count : earlier.count < later.count) return false;
    // A byte that `later` does not ask for is one where `earlier` may fail
    // while `later` matches.
    if ((earlier.fixed & ~later.fixed) != 0) return false;
    for (std::size_t j = 0; j < kCodeDumpSize; ++j) {
        if ((earlier.fixed >> j & 1u) != 0 && earlier.bytes[j] != later.bytes[j]) return false;
    }
    return true;
}

bool BeatsWhereverItMatches(const SignatureLine& earlier, const SignatureLine& later, bool strictly_more) {
    return BeatsWhereverItMatches(ShapeOfLine(earlier), ShapeOfLine(later), strictly_more);
}

namespace {

constexpr std::uint8_t kByteOrderMark[] = {0xEF, 0xBB, 0xBF};

}  // namespace

void FeedTextShape(TextShape& shape, const std::uint8_t* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size && !TextShapeSettled(shape); ++i) {
        const std::uint8_t ch = bytes[i];
        if (shape.seen < sizeof kByteOrderMark) {
            // EF BB 41 gives true, true, false: after the first byte the flag can be kept but not
            // regained.
            shape.byte_order_mark =
                (shape.seen == 0 || shape.byte_order_mark) && ch == kByteOrderMark[shape.seen];
        }
        ++shape.seen;
        if (ch == 0x1A) {
            shape.data_ended = true;
        } else if (ch == '\r') {
            shape.cr = true;
        } else if (ch == '\n') {
            shape.lf = true;
        }
    }
}

bool TextShapeSettled(const TextShape& shape) {
    return shape.seen >= sizeof kByteOrderMark && (shape.cr || shape.data_ended);
}

const char* TextShapeWarning(const TextShape& shape) {
    if (shape.seen == 0) return "it is empty: every name is Unknow!";
    if (shape.lf && !shape.cr) {
        return "its lines end in LF only, but only CR or CR LF ends a line: the whole file is one line, "
               "and every name is Unknow!";
    }
    // A file of just EF BB leaves the flag set, so the mark counts only once three bytes were
    // seen.
    if (shape.byte_order_mark && shape.seen >= sizeof kByteOrderMark) {
        return "it begins with a UTF-8 byte-order mark (EF BB BF), which is read as the first bytes of "
               "line 1: a comment there is no comment, and a name there begins with the mark";
    }
    return nullptr;
}

}  // namespace vexa
