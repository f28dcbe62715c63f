#include "signature/block_marks.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vexa {
namespace {

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kEndOfFile = 0x1A;
constexpr std::uint8_t kComma = ',';

// Leaves every chunk to the byte-by-byte marking that follows.
std::size_t MarkChunksPortable(const std::uint8_t*, std::size_t, std::uint64_t*, std::uint64_t*) { return 0; }

#if defined(__SSE2__)

inline std::uint64_t Mask16(__m128i v, __m128i value) {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, value)));
}

std::size_t MarkChunksSse2(const std::uint8_t* bytes, std::size_t chunks, std::uint64_t* cr_words,
                           std::uint64_t* comma_words) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCarriageReturn));
    const __m128i comma = _mm_set1_epi8(static_cast<char>(kComma));
    const __m128i end_of_file = _mm_set1_epi8(static_cast<char>(kEndOfFile));
    for (std::size_t w = 0; w < chunks; ++w) {
        const std::uint8_t* chunk = bytes + 64 * w;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + 48));
        // One test for a 1Ah anywhere in the chunk.
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(a, end_of_file), _mm_cmpeq_epi8(b, end_of_file)),
                         _mm_or_si128(_mm_cmpeq_epi8(c, end_of_file), _mm_cmpeq_epi8(d, end_of_file)));
        if (_mm_movemask_epi8(stops) != 0) return w;
        cr_words[w] = Mask16(a, cr) | Mask16(b, cr) << 16 | Mask16(c, cr) << 32 | Mask16(d, cr) << 48;
        comma_words[w] =
            Mask16(a, comma) | Mask16(b, comma) << 16 | Mask16(c, comma) << 32 | Mask16(d, comma) << 48;
    }
    return chunks;
}

#endif

#if defined(__x86_64__)

__attribute__((target("avx2"))) inline std::uint64_t Mask32(__m256i v, __m256i value) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, value)));
}

__attribute__((target("avx2"))) std::size_t MarkChunksAvx2(const std::uint8_t* bytes, std::size_t chunks,
                                                           std::uint64_t* cr_words,
                                                           std::uint64_t* comma_words) {
    const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCarriageReturn));
    const __m256i comma = _mm256_set1_epi8(static_cast<char>(kComma));
    const __m256i end_of_file = _mm256_set1_epi8(static_cast<char>(kEndOfFile));
    for (std::size_t w = 0; w < chunks; ++w) {
        const std::uint8_t* chunk = bytes + 64 * w;
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk + 32));
        const __m256i stops =
            _mm256_or_si256(_mm256_cmpeq_epi8(a, end_of_file), _mm256_cmpeq_epi8(b, end_of_file));
        if (!_mm256_testz_si256(stops, stops)) return w;
        cr_words[w] = Mask32(a, cr) | Mask32(b, cr) << 32;
        comma_words[w] = Mask32(a, comma) | Mask32(b, comma) << 32;
    }
    return chunks;
}

bool HasAvx2() { return __builtin_cpu_supports("avx2"); }

#endif

}  // namespace

namespace {

// The marker PrepareBlockMarks chooses on this thread (the seam).
thread_local std::size_t g_preferred_marker = kFastestChunkMarker;

}  // namespace

void PreferChunkMarker(std::size_t rank) { g_preferred_marker = rank; }

void PrepareBlockMarks(BlockMarks& marks, std::size_t block_size) {
    // One zero word past the last, so that a window of 64 positions may
    // start at any position of the block.
    const std::size_t words = (block_size + 63) / 64 + 1;
    marks.cr_marks.assign(words, 0);
    marks.comma_marks.assign(words, 0);
    marks.usable = 0;
    ChunkMarker markers[3];
    const std::size_t count = AvailableChunkMarkers(markers);
    marks.marker = markers[g_preferred_marker < count ? g_preferred_marker : count - 1];
}

void MarkBlockWith(BlockMarks& marks, const std::uint8_t* bytes, std::size_t size, ChunkMarker marker) {
    std::uint64_t* const commas = marks.comma_marks.data();
    std::uint64_t* const crs = marks.cr_marks.data();
    const std::size_t marked = marker(bytes, size / 64, crs, commas);
    // The rest, byte by byte: the chunk with the 1Ah, or the last bytes.
    for (std::size_t w = marked; w < marks.comma_marks.size(); ++w) {
        commas[w] = 0;
        crs[w] = 0;
    }
    std::size_t i = 64 * marked;
    for (; i < size && bytes[i] != kEndOfFile; ++i) {
        if (bytes[i] == kComma) commas[i / 64] |= std::uint64_t{1} << (i % 64);
        if (bytes[i] == kCarriageReturn) crs[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    marks.usable = i;
}

void MarkBlock(BlockMarks& marks, const std::uint8_t* bytes, std::size_t size) {
    MarkBlockWith(marks, bytes, size, marks.marker);
}

std::size_t AvailableChunkMarkers(ChunkMarker markers[3]) {
    std::size_t count = 0;
    markers[count++] = MarkChunksPortable;
#if defined(__SSE2__)
    markers[count++] = MarkChunksSse2;
#endif
#if defined(__x86_64__)
    if (HasAvx2()) markers[count++] = MarkChunksAvx2;
#endif
    return count;
}

}  // namespace vexa
