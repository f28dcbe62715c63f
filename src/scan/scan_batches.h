// Where the walk hands its files on to the workers and the workers their
// records on to the writer: a ring of slots, one batch of files each,
// numbered in walk order. The walk fills a free slot with a batch's jobs,
// a worker claims it and leaves the batch's records in it, the writer
// puts them out and frees it. The walk waits for a free slot, so memory
// follows the ring's size, not the size of the tree. The threads meet at
// the slots' states and a few counters; a lock is taken only to sleep and
// to wake a sleeper.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vexa {

// Files in a batch at most: the walk hands them on, a worker takes them and
// the writer writes their records at once, so that the threads meet rarely.
constexpr std::size_t kBatch = 32;

struct Job {
    std::string path;
    bool follow = false;  // open the file through a final link
    bool named = false;   // named itself: another name may lead to it too
    bool failed = false;  // a record of a failure, made by the walk
    std::string status;   // of that failure
    std::string reason;
};

// A record done, as the writer needs it: its text, its verdict, and what
// its file is, when the file may be reached again.
struct Finished {
    std::string text;
    unsigned verdict = 0;
    bool folder = false;      // a folder that could not be read, not a file
    bool own_output = false;  // the file the records are written to: left out
    bool track = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// A slot of the ring: Free, then Filled by the walk with a batch's jobs,
// then Done by a worker with their records, then written and Free again.
// Whoever moves it on owns it until then.
enum SlotState : int { kSlotFree, kSlotFilled, kSlotDone };

struct Slot {
    std::atomic<int> state{kSlotFree};
    std::vector<Job> jobs;
    std::uint64_t files = 0;        // jobs in the batch
    std::vector<Finished> records;  // the jobs' records, in their order
    bool streamed = false;          // the writer's: done ahead of its turn, its untracked records out
};

// A thread that may wait: it counts itself in `sleepers` before it looks
// at what it waits for, and whoever changes that looks at `sleepers` after,
// so that no wake is lost while the lock is only taken to sleep.
struct Waiting {
    std::condition_variable ready;
    std::atomic<int> sleepers{0};
};

struct BatchRing {
    std::unique_ptr<Slot[]> slots;
    std::uint64_t size = 1;
    std::atomic<std::uint64_t> handed{0};   // batches handed on: slots of those below are Filled or on
    std::atomic<std::uint64_t> claimed{0};  // batches taken by a worker
    std::atomic<std::uint64_t> found{0};    // files in the batches handed on
    std::atomic<bool> walk_ended{false};
    std::atomic<bool> stopped{false};  // the output was closed: everything ends quietly
    std::mutex lock;                   // taken to sleep and to wake only
    Waiting workers_wait;              // a batch was handed on, or the walk ended
    Waiting writer_wait;               // a batch is done, or the walk ended
    Waiting walk_wait;                 // a slot was freed
};

// A ring of `size` free slots.
void MakeRing(BatchRing& ring, std::uint64_t size);
// The slot of batch number `batch`.
inline Slot& SlotOf(BatchRing& ring, std::uint64_t batch) {
    return ring.slots[static_cast<std::size_t>(batch % ring.size)];
}

// Wakes one sleeper of `waiting`, or all, if any sleeps: after the change it
// waits for was made.
void Wake(BatchRing& ring, Waiting& waiting, bool all = false);

// Sleeps until `done` holds, or for `most` at the longest.
template <typename Done>
void Sleep(BatchRing& ring, Waiting& waiting, Done done,
           std::chrono::milliseconds most = std::chrono::milliseconds::max()) {
    std::unique_lock<std::mutex> hold(ring.lock);
    waiting.sleepers.fetch_add(1);
    if (most == std::chrono::milliseconds::max()) {
        waiting.ready.wait(hold, done);
    } else {
        waiting.ready.wait_for(hold, most, done);
    }
    waiting.sleepers.fetch_sub(1);
}

// The walk's side: hands the batch `jobs` on once a slot is free, and wakes
// a worker. `jobs` gets back the jobs the slot held before, cleared, to be
// freed by the thread that allocated them and to keep their room. False
// once the run stopped. Only the walk hands batches on.
bool HandOn(BatchRing& ring, std::vector<Job>& jobs);
// The walk hands on no more: the workers and the writer see it.
void EndWalk(BatchRing& ring);

// The workers' side: takes the next batch handed on, if there is one.
bool Claim(BatchRing& ring, std::uint64_t& batch);
// Every batch handed on is claimed, and the walk hands on no more.
bool AllClaimed(const BatchRing& ring);
// The batch's records are in its slot, which is Done: the writer sees it.
void FinishBatch(BatchRing& ring, Slot& slot);

// The writer's side: the slot's records are out, and it is free for the
// walk again.
void FreeSlot(BatchRing& ring, Slot& slot);
// Wakes every thread that sleeps on the ring.
void WakeEveryone(BatchRing& ring);

}  // namespace vexa
