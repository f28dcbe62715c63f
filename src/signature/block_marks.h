// Where the line structure of a block of signature text lies: its CRs and
// its commas as one bit per byte position, and where a 1Ah ends the data.
// Made in one pass over the block, so that the reader steps from line to
// line without searching byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vexa {

// Marks the whole 64-byte chunks of `bytes` in order, one CR word and one
// comma word each, up to the first chunk that holds a 1Ah, which it leaves
// unmarked. Gives the number of chunks marked.
using ChunkMarker = std::size_t (*)(const std::uint8_t* bytes, std::size_t chunks, std::uint64_t* cr_words,
                                    std::uint64_t* comma_words);

struct BlockMarks {
    std::size_t usable = 0;                  // bytes before the first 1Ah, or all of them
    std::vector<std::uint64_t> cr_marks;     // bit i % 64 of word i / 64: a usable CR at i
    std::vector<std::uint64_t> comma_marks;  // the same for commas
    ChunkMarker marker = nullptr;            // chosen once, when the marks are prepared
};

// Sizes the marks for blocks of up to `block_size` bytes and chooses the
// fastest marker this build and processor offer.
void PrepareBlockMarks(BlockMarks& marks, std::size_t block_size);

// Marks bytes[0, size), size at most the prepared block size, with the
// chosen marker. Every word past the usable bytes is cleared, up to one
// word past the block size.
void MarkBlock(BlockMarks& marks, const std::uint8_t* bytes, std::size_t size);

// The same with a given marker.
void MarkBlockWith(BlockMarks& marks, const std::uint8_t* bytes, std::size_t size, ChunkMarker marker);

// The markers this build and processor offer, slowest first: the portable
// one, then vector ones. Gives how many it put into `markers` (at most 3).
std::size_t AvailableChunkMarkers(ChunkMarker markers[3]);

// A seam for tests and the fuzz target: from here on, PrepareBlockMarks on
// this thread chooses marker number `rank` of AvailableChunkMarkers (0 the
// portable one), or the fastest when `rank` is past the last of them.
constexpr std::size_t kFastestChunkMarker = ~std::size_t{0};
void PreferChunkMarker(std::size_t rank);

// Distance from `position` to the next marked position within 64, or 64 when
// none of the next 64 positions is marked. `position` lies in the block.
inline unsigned DistanceToMark(const std::uint64_t* marks, std::size_t position) {
    const std::size_t word = position / 64;
    const unsigned shift = static_cast<unsigned>(position % 64);
    // The second term is the next word moved down by 64 - shift, written so
    // that a shift of 0 contributes nothing and no shift reaches 64.
    const std::uint64_t window = (marks[word] >> shift) | ((marks[word + 1] << 1) << (63 - shift));
    return window != 0 ? static_cast<unsigned>(__builtin_ctzll(window)) : 64u;
}

}  // namespace vexa
