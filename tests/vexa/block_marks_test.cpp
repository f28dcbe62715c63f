#include "signature/block_marks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

namespace vexa {
namespace {

// What marking must give, worked out byte by byte.
struct Expected {
    std::size_t usable = 0;
    std::vector<std::uint64_t> crs;
    std::vector<std::uint64_t> commas;
};

Expected Reference(const std::string& bytes, std::size_t words) {
    Expected expected;
    expected.crs.assign(words, 0);
    expected.commas.assign(words, 0);
    std::size_t i = 0;
    for (; i < bytes.size() && bytes[i] != '\x1A'; ++i) {
        if (bytes[i] == '\r') expected.crs[i / 64] |= std::uint64_t{1} << (i % 64);
        if (bytes[i] == ',') expected.commas[i / 64] |= std::uint64_t{1} << (i % 64);
    }
    expected.usable = i;
    return expected;
}

void ExpectMarks(const BlockMarks& marks, const std::string& bytes) {
    ASSERT_EQ(marks.cr_marks.size(), marks.comma_marks.size());
    const Expected expected = Reference(bytes, marks.comma_marks.size());
    EXPECT_EQ(marks.usable, expected.usable);
    for (std::size_t w = 0; w < marks.comma_marks.size(); ++w) {
        EXPECT_EQ(marks.cr_marks[w], expected.crs[w]) << "word " << w;
        EXPECT_EQ(marks.comma_marks[w], expected.commas[w]) << "word " << w;
    }
}

std::vector<ChunkMarker> Markers() {
    ChunkMarker markers[3];
    const std::size_t count = AvailableChunkMarkers(markers);
    return std::vector<ChunkMarker>(markers, markers + count);
}

constexpr std::size_t kBlock = 4096;

TEST(BlockMarksTest, DocumentedCases) {
    struct Row {
        const char* what;
        std::string bytes;
    };
    const std::string chunk(64, 'x');
    const Row rows[] = {
        {"empty", ""},
        {"lines", "A, 55 8B\r\nB, 60\r\n# c, d\r"},
        {"1Ah first",
         "\x1A"
         "A, 55\r"},
        {"1Ah inside the first chunk", "A, 55\r\nB, 60\x1A\rC, 61\r"},
        {"1Ah opens the second chunk", chunk + "\x1A,\r" + chunk},
        {"1Ah in the last bytes", chunk + "A,\r\x1A,\r"},
        {"marks on both sides of a chunk edge", std::string(63, 'x') + "\r,\r," + chunk},
        {"every byte a CR", std::string(200, '\r')},
        {"every byte a comma", std::string(200, ',')},
        {"LF alone is no mark", "A,\nB\n"},
        {"zero bytes", std::string("A,\0\r\0,", 6) + chunk},
    };
    for (ChunkMarker marker : Markers()) {
        BlockMarks marks;
        PrepareBlockMarks(marks, kBlock);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.what);
            MarkBlockWith(marks, reinterpret_cast<const std::uint8_t*>(row.bytes.data()), row.bytes.size(),
                          marker);
            ExpectMarks(marks, row.bytes);
        }
    }
}

// Random text of the bytes that matter, in blocks of every kind of length,
// marked again and again with the same marks so that nothing of an earlier
// block may linger.
TEST(BlockMarksTest, AgreesWithByteByByteOnRandomBlocks) {
    std::mt19937 random(12345);
    const char alphabet[] = {'\r', '\n', ',', ' ', 'A', '5', '?', '\0'};
    const std::size_t sizes[] = {kBlock, 0, 1, 63, 64, 65, 127, 128, 129, 1000, kBlock - 1, kBlock};
    for (ChunkMarker marker : Markers()) {
        BlockMarks marks;
        PrepareBlockMarks(marks, kBlock);
        for (int round = 0; round < 40; ++round) {
            for (std::size_t size : sizes) {
                std::string bytes(size, ' ');
                for (char& ch : bytes) ch = alphabet[random() % sizeof alphabet];
                // A 1Ah in one block of three, anywhere.
                if (size > 0 && random() % 3 == 0) bytes[random() % size] = '\x1A';
                SCOPED_TRACE("size " + std::to_string(size) + " round " + std::to_string(round));
                MarkBlockWith(marks, reinterpret_cast<const std::uint8_t*>(bytes.data()), size, marker);
                ExpectMarks(marks, bytes);
            }
        }
    }
}

TEST(BlockMarksTest, MarkBlockUsesAMarkerThatAgrees) {
    const std::string bytes = std::string(100, 'x') + "A, 55\r\nB, 60\r" + std::string(70, ',') + "\x1A\r";
    BlockMarks marks;
    PrepareBlockMarks(marks, kBlock);
    MarkBlock(marks, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ExpectMarks(marks, bytes);
}

// The seam: a preferred rank chooses that marker, one past the last (or the
// default) the fastest, and each thread keeps its own choice.
TEST(BlockMarksTest, PreferChunkMarkerChoosesTheMarker) {
    ChunkMarker markers[3];
    const std::size_t count = AvailableChunkMarkers(markers);
    BlockMarks marks;
    for (std::size_t rank = 0; rank < count; ++rank) {
        PreferChunkMarker(rank);
        PrepareBlockMarks(marks, kBlock);
        EXPECT_EQ(marks.marker, markers[rank]) << rank;
    }
    PreferChunkMarker(count);
    PrepareBlockMarks(marks, kBlock);
    EXPECT_EQ(marks.marker, markers[count - 1]);
    PreferChunkMarker(0);
    std::thread other([&] {
        BlockMarks own;
        PrepareBlockMarks(own, kBlock);
        EXPECT_EQ(own.marker, markers[count - 1]);
    });
    other.join();
    PreferChunkMarker(kFastestChunkMarker);
    PrepareBlockMarks(marks, kBlock);
    EXPECT_EQ(marks.marker, markers[count - 1]);
}

TEST(BlockMarksTest, DistanceToMarkLooksSixtyFourPositionsAhead) {
    std::vector<std::uint64_t> marks(4, 0);
    marks[0] = std::uint64_t{1} << 10;
    marks[1] = std::uint64_t{1} << 5 | std::uint64_t{1} << 63;
    struct Row {
        std::size_t position;
        unsigned distance;
    };
    const Row rows[] = {
        {0, 10}, {10, 0}, {11, 58}, {63, 6}, {64, 5}, {69, 0}, {70, 57}, {127, 0}, {128, 64}, {150, 64},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DistanceToMark(marks.data(), row.position), row.distance) << row.position;
    }
}

}  // namespace
}  // namespace vexa
