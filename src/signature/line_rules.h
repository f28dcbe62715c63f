// The rules of signature files that the checker, the maker and the scanner
// share with the report's own reader: where a line ends, when one line
// beats another wherever that one matches, how many fixed bytes a line
// needs to name a toolchain rather than any file, and the shapes of a file
// that its author did not mean.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "signature/signature.h"

namespace vexa {

// A line of fewer fixed bytes claims unrelated files.
constexpr std::size_t kMinFixedBytes = 8;

// The data of a signature file: everything before its first 1Ah byte.
std::string_view SignatureData(std::string_view file);

// Cuts the next line of `data` from `position`: CR ends a line, CR LF is
// one line end, a lone LF is an ordinary byte. False when none is left.
bool NextSignatureLine(std::string_view data, std::size_t& position, std::string_view& line);

// What matching needs of a line: its fixed bytes among the first 32, as a
// mask of positions, and its token count.
struct LineShape {
    std::array<std::uint8_t, kCodeDumpSize> bytes{};
    std::uint32_t fixed = 0;  // bit j: position j + 1 holds a byte token
    std::uint64_t count = 0;
};

LineShape ShapeOfLine(const SignatureLine& line);
std::size_t FixedByteCount(const LineShape& shape);

// `earlier` matches wherever `later` does (every byte it needs, `later`
// needs too) and scores at least as much, or more when `strictly_more`:
// wherever `later` would win, `earlier` wins instead, or ties.
bool BeatsWhereverItMatches(const LineShape& earlier, const LineShape& later, bool strictly_more);
bool BeatsWhereverItMatches(const SignatureLine& earlier, const SignatureLine& later, bool strictly_more);

// The shape of a whole file as it is fed: whether it begins with a UTF-8
// byte-order mark, and whether its data holds LF bytes but no CR (so that
// it is one line). Feeding stops mattering at the first CR and at 1Ah.
struct TextShape {
    std::size_t seen = 0;
    bool byte_order_mark = false;
    bool lf = false;
    bool cr = false;
    bool data_ended = false;  // a 1Ah was met
};

void FeedTextShape(TextShape& shape, const std::uint8_t* bytes, std::size_t size);
// True once more bytes cannot change what TextShapeWarning says.
bool TextShapeSettled(const TextShape& shape);
// What the shape means for the reader, or nullptr when nothing is wrong;
// a file of no byte at all is empty, which names nothing.
const char* TextShapeWarning(const TextShape& shape);

}  // namespace vexa
