// The scanner's writer: which record of a file reached under two names is
// written, whatever order the workers finish their batches in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scan/scan_batches.h"
#include "scan/scan_notes.h"
#include "scan/scan_writer.h"

namespace vexa_test {
namespace {

// A record of the batch: its text, and when `device` is set, the file's
// identity, which marks it as one that may be reached again.
struct Made {
    std::string text;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

struct WriterRun {
    vexa::ToolOutput out;
    std::string captured;
    vexa::BatchRing ring;
    vexa::Notes notes;
    vexa::Writer writer;
};

// A writer over `batches` handed on, none done yet.
void HandOn(WriterRun& run, bool unordered, const std::vector<std::vector<Made>>& batches) {
    run.out.capture = &run.captured;
    run.writer.out = &run.out;
    run.writer.ring = &run.ring;
    run.writer.notes = &run.notes;
    run.writer.unordered = unordered;
    vexa::MakeRing(run.ring, batches.size());
    for (std::size_t b = 0; b < batches.size(); ++b) {
        vexa::Slot& slot = run.ring.slots[b];
        slot.files = batches[b].size();
        for (const Made& made : batches[b]) {
            vexa::Finished finished;
            finished.text = made.text;
            finished.verdict = 1;  // named
            finished.track = made.device != 0;
            finished.device = made.device;
            finished.inode = made.inode;
            slot.records.push_back(finished);
        }
        slot.state.store(vexa::kSlotFilled);
    }
    run.ring.handed.store(batches.size());
    run.ring.walk_ended.store(true);
}

// The lines written, sorted.
std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(ScanWriterTest, AFileReachedTwiceIsWrittenUnderItsFirstNameInWalkOrder) {
    // The walk reached x.exe as ./a/x.exe in batch 0 and as a/x.exe in
    // batch 2; batch 1 holds a file reached once.
    const std::vector<std::vector<Made>> batches = {
        {{"./a/x.exe\n", 7, 42}, {"./b.dll\n"}},
        {{"c.exe\n"}},
        {{"a/x.exe\n", 7, 42}, {"a/y.exe\n", 7, 43}},
    };
    const std::vector<std::string> expected = {"./a/x.exe", "./b.dll", "a/y.exe", "c.exe"};
    const std::vector<std::vector<std::size_t>> finishing_orders = {
        {0, 1, 2}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0}};
    for (const bool unordered : {false, true}) {
        for (const std::vector<std::size_t>& order : finishing_orders) {
            SCOPED_TRACE(std::string(unordered ? "unordered" : "ordered") + ", batch " +
                         std::to_string(order[0]) + " first");
            WriterRun run;
            HandOn(run, unordered, batches);
            for (const std::size_t b : order) {
                run.ring.slots[b].state.store(vexa::kSlotDone);
                ASSERT_TRUE(vexa::WriteDoneSlots(run.writer));
            }
            ASSERT_TRUE(vexa::FlushOut(run.out));
            EXPECT_EQ(SortedLines(run.captured), expected);
            EXPECT_EQ(run.writer.tally.again, 1u);
            EXPECT_EQ(run.writer.tally.by_verdict[0], 4u);
            EXPECT_EQ(run.writer.written, 3u);
            for (std::size_t b = 0; b < batches.size(); ++b)
                EXPECT_EQ(run.ring.slots[b].state.load(), vexa::kSlotFree);
        }
    }
}

TEST(ScanWriterTest, UnorderedPutsOutAFileThatCannotComeAgainAheadOfItsTurn) {
    WriterRun run;
    HandOn(run, true, {{{"first.exe\n"}}, {{"again.exe\n", 1, 2}, {"once.exe\n"}}});
    run.ring.slots[1].state.store(vexa::kSlotDone);
    ASSERT_TRUE(vexa::WriteDoneSlots(run.writer));
    ASSERT_TRUE(vexa::FlushOut(run.out));
    // Batch 0 is not done: only the record that no other name can beat leaves.
    EXPECT_EQ(run.captured, "once.exe\n");
    EXPECT_EQ(run.writer.written, 0u);
    EXPECT_EQ(run.ring.slots[1].state.load(), vexa::kSlotDone);
    run.ring.slots[0].state.store(vexa::kSlotDone);
    ASSERT_TRUE(vexa::WriteDoneSlots(run.writer));
    ASSERT_TRUE(vexa::FlushOut(run.out));
    EXPECT_EQ(run.captured, "once.exe\nfirst.exe\nagain.exe\n");
    EXPECT_EQ(run.writer.written, 2u);
}

}  // namespace
}  // namespace vexa_test
