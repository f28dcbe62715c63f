/*
 * Moves numbered batches round the ring from walk to worker to writer and back. Each change that a
 * thread may sleep on is stored before Wake is called. A sleeper is therefore either counted in
 * time or sees the change itself.
 */
#include "scan/scan_batches.h"

namespace vexa {

void MakeRing(BatchRing& ring, std::uint64_t size) {
    ring.size = size;
    ring.slots = std::make_unique<Slot[]>(static_cast<std::size_t>(size));
}

void Wake(BatchRing& ring, Waiting& waiting, bool all) {
    if (waiting.sleepers.load() == 0) return;
    // Holding the lock keeps the notify from falling between a sleeper's test and its wait.
    const std::lock_guard<std::mutex> hold(ring.lock);
    if (all) {
        waiting.ready.notify_all();
    } else {
        waiting.ready.notify_one();
    }
}

bool HandOn(BatchRing& ring, std::vector<Job>& jobs) {
    const std::uint64_t batch = ring.handed.load(std::memory_order_relaxed);
    // In a ring of 4, batch 5 reuses slot 1 and must wait until batch 1 is freed.
    Slot& slot = SlotOf(ring, batch);
    if (slot.state.load() != kSlotFree) {
        Sleep(ring, ring.walk_wait, [&] { return ring.stopped.load() || slot.state.load() == kSlotFree; });
    }
    if (ring.stopped.load()) return false;
    slot.jobs.swap(jobs);
    jobs.clear();
    slot.files = slot.jobs.size();
    slot.state.store(kSlotFilled);
    ring.found.fetch_add(slot.files);
    // Raised only after the slot is Filled, since Claim goes by this count and never checks the
    // state.
    ring.handed.store(batch + 1);
    Wake(ring, ring.workers_wait);
    return true;
}

void EndWalk(BatchRing& ring) {
    ring.walk_ended.store(true);
    Wake(ring, ring.workers_wait, true);
    Wake(ring, ring.writer_wait, true);
}

bool Claim(BatchRing& ring, std::uint64_t& batch) {
    std::uint64_t next = ring.claimed.load();
    while (next < ring.handed.load()) {
        // A failed exchange reloads `next`, so the bound is tested again.
        if (ring.claimed.compare_exchange_weak(next, next + 1)) {
            batch = next;
            return true;
        }
    }
    return false;
}

bool AllClaimed(const BatchRing& ring) {
    // `walk_ended` is read first: once it is set, `handed` is final.
    return ring.walk_ended.load() && ring.claimed.load() >= ring.handed.load();
}

void FinishBatch(BatchRing& ring, Slot& slot) {
    slot.state.store(kSlotDone);
    Wake(ring, ring.writer_wait);
}

void FreeSlot(BatchRing& ring, Slot& slot) {
    slot.state.store(kSlotFree);
    Wake(ring, ring.walk_wait);
}

void WakeEveryone(BatchRing& ring) {
    Wake(ring, ring.workers_wait, true);
    Wake(ring, ring.writer_wait, true);
    Wake(ring, ring.walk_wait, true);
}

}  // namespace vexa
