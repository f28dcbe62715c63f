#include "scan/scan_writer.h"

#include <chrono>
#include <string>

namespace vexa {
namespace {

// Hands a record to the output unless --only or an earlier record of the
// same file leaves it out, and counts it.
void TakeRecord(Writer& writer, Finished& finished) {
    if (finished.own_output) return;
    if (finished.track && !writer.seen.emplace(finished.device, finished.inode).second) {
        TallyAgain(writer.tally);
        return;
    }
    const bool written = (finished.verdict & writer.only) != 0;
    TallyRecord(writer.tally, finished.verdict, finished.folder, written);
    if (!written) return;
    (void)WriteOut(*writer.out, finished.text);
    // A huge record gives its room back.
    if (finished.text.capacity() > kToolBlockSize) finished.text = std::string();
}

// Whether the output goes on; the run stops once it does not.
bool OutputGoesOn(Writer& writer) {
    if (writer.out->stopped) writer.ring->stopped.store(true);
    return !writer.ring->stopped.load();
}

// Puts out, ahead of its turn, the records of a slot done out of order
// whose file cannot come again. A file that may be reached twice waits for
// the slot's turn, so that the first name in walk order is the one written
// whichever worker finished first.
bool StreamSlot(Writer& writer, Slot& slot) {
    for (Finished& finished : slot.records) {
        if (!finished.track) TakeRecord(writer, finished);
    }
    slot.streamed = true;
    return OutputGoesOn(writer);
}

// The slot whose turn it is, when it is done: the batches are freed in
// their order, so that the walk, which fills them in that order, waits for
// nothing more than the oldest.
Slot* SlotInTurn(Writer& writer) {
    Slot& slot = SlotOf(*writer.ring, writer.written);
    return slot.state.load() == kSlotDone ? &slot : nullptr;
}

// Unordered, a slot done ahead of its turn whose records are not yet out.
// Null when none is, and always in order.
Slot* SlotToStream(Writer& writer) {
    if (!writer.unordered) return nullptr;
    for (std::uint64_t i = 1; i < writer.ring->size; ++i) {
        Slot& slot = SlotOf(*writer.ring, writer.written + i);
        if (slot.state.load() == kSlotDone && !slot.streamed) return &slot;
    }
    return nullptr;
}

// Every batch handed on is written, and the walk hands on no more.
bool AllWritten(const Writer& writer) {
    return writer.ring->walk_ended.load() && writer.written == writer.ring->handed.load();
}

// The progress line: files done of found, files per second, time left.
std::string ProgressLine(std::uint64_t written, std::uint64_t found, bool walk_ended, double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(written) / seconds : 0;
    std::string line = "\r\x1b[K" + std::to_string(written) + " of " + std::to_string(found) +
                       (walk_ended ? "" : "+") + " files, " +
                       std::to_string(static_cast<std::uint64_t>(rate)) + " files/s";
    if (walk_ended && rate > 0) {
        line += ", " +
                std::to_string(static_cast<std::uint64_t>(static_cast<double>(found - written) / rate)) +
                " s left";
    }
    return line;
}

}  // namespace

bool WriteSlot(Writer& writer, Slot& slot) {
    for (Finished& finished : slot.records) {
        if (!slot.streamed || finished.track) TakeRecord(writer, finished);
    }
    slot.streamed = false;
    writer.files_written += slot.files;
    FreeSlot(*writer.ring, slot);
    ++writer.written;
    return OutputGoesOn(writer);
}

bool WriteDoneSlots(Writer& writer) {
    for (;;) {
        if (Slot* slot = SlotInTurn(writer)) {
            if (!WriteSlot(writer, *slot)) return false;
        } else if (Slot* ahead = SlotToStream(writer)) {
            if (!StreamSlot(writer, *ahead)) return false;
        } else {
            return !writer.ring->stopped.load();
        }
    }
}

void WriteRecords(Writer& writer) {
    BatchRing& ring = *writer.ring;
    const auto start = std::chrono::steady_clock::now();
    auto last_progress = start;
    ToolOutput& out = *writer.out;
    for (;;) {
        if (!WriteDoneSlots(writer)) break;
        if (AllWritten(writer)) break;
        // Nothing more is ready: what is held leaves now.
        if (!out.pending.empty() && !FlushOut(out)) break;
        Sleep(
            ring, ring.writer_wait,
            [&] {
                return ring.stopped.load() || SlotInTurn(writer) != nullptr ||
                       SlotToStream(writer) != nullptr || AllWritten(writer);
            },
            std::chrono::milliseconds(200));
        if (ring.stopped.load()) break;
        if (writer.progress) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_progress >= std::chrono::milliseconds(250)) {
                last_progress = now;
                ShowProgress(*writer.notes,
                             ProgressLine(writer.files_written, ring.found.load(), ring.walk_ended.load(),
                                          std::chrono::duration<double>(now - start).count()));
            }
        }
    }
    // Everything ends: the walk and the workers see this at their next step.
    if (!AllWritten(writer)) ring.stopped.store(true);
    WakeEveryone(ring);
    // The walk may still be noting while it sees the stop: the progress
    // line is the notes' to clear, under their lock.
    ClearProgress(*writer.notes);
}

}  // namespace vexa
