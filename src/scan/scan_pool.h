// The scanner's parts that meet: the walk gathers the files it finds into
// batches, numbered in walk order, and hands each on through a ring of
// slots; the workers examine a batch's files and leave its records in its
// slot; the writer puts the batches out and frees their slots in their
// numbering (with --unordered, the records of a batch done early leave at
// once, but for those of files that another name may reach: the first name
// in walk order is written, as in order). The walk waits for a free slot, so
// memory follows the jobs, not the size of the tree. The threads meet at
// the slots' states and a few counters; a lock is taken only to sleep and
// to wake a sleeper.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "companion/path_walk.h"
#include "companion/tool_output.h"
#include "platform/tool_io.h"
#include "scan/scan_run.h"

namespace vexa {

// Records in flight per job: enough that no worker waits for the walk or
// for a slow file ahead of it, few enough that memory stays small.
constexpr std::uint64_t kRecordsPerJob = 64;
// Files in a batch at most: the walk hands them on, a worker takes them and
// the writer writes their records at once, so that the threads meet rarely.
constexpr std::size_t kBatch = 32;
// The room a worker needs: its stack (8 MiB where the system's default
// is) and as much again to examine files. One starts only while that much
// can be had, so that those started have room to work.
constexpr std::size_t kWorkerRoom = std::size_t{16} << 20;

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

// Entries left out for one reason: how many, what the summary calls them,
// and whether they are notes (shown one by one, the first few).
struct SkipCount {
    std::uint64_t count = 0;
    const char* many = "";
    const char* one = "";
    bool noted = false;
};

// What the run counts for its summary.
struct Tally {
    std::uint64_t by_verdict[4] = {};  // of files: named, unknown, not PE, unreadable
    std::uint64_t folders_unreadable = 0;
    std::uint64_t written = 0;
    std::uint64_t again = 0;                   // files reached a second time, left out
    std::map<std::string, SkipCount> skipped;  // by the note's text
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

struct Shared {
    const ScanOptions* options = nullptr;
    const SignatureText* signatures = nullptr;
    ToolOutput* out = nullptr;
    RecordFields fields;
    ScanExtras extras;
    // Every file may be reached twice (links followed, or patterns with
    // several paths): each one's identity is kept; else only those named
    // and those with more than one name.
    bool track_every_file = false;
    // Standard output, when it is a file on a disk, which the walk may
    // reach (vexa-scan . > out.txt): that file is left out, not examined
    // while it grows.
    bool output_known = false;
    FileIdentity output;
    std::unique_ptr<Slot[]> ring;
    std::uint64_t ring_size = 1;
    std::atomic<std::uint64_t> handed{
        0};  // batches the walk handed on: slots of those below are Filled or on
    std::atomic<std::uint64_t> claimed{0};  // batches taken by a worker
    std::atomic<std::uint64_t> found{0};    // files in the batches handed on
    std::atomic<bool> walk_ended{false};
    std::atomic<bool> stopped{false};     // the output was closed: everything ends quietly
    std::atomic<bool> unreadable{false};  // some file or folder could not be read
    std::mutex lock;                      // taken to sleep and to wake only
    Waiting workers_wait;                 // a batch was handed on, or the walk ended
    Waiting writer_wait;                  // a batch is done, or the walk ended
    Waiting walk_wait;                    // a slot was freed
    std::uint64_t written = 0;            // batches written: the writer's own
    std::uint64_t files_written = 0;      // their files, for the progress line
    std::mutex error_lock;                // notes, the progress line and the tally's skips
    bool progress_shown = false;
    Tally tally;  // the writer's, but for the skips (under error_lock)
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;  // the writer's: files that may come again
    // The workers: as many as asked for, started as files are found, fewer
    // when the system starts no more. None at all: the walk examines.
    // Only the walk's thread starts them.
    std::size_t jobs_wanted = 1;
    // The look-ahead listers the walk may start, within the limit of open
    // files with the workers.
    std::size_t listers = 0;
    std::vector<PlatformThread> workers;
    bool no_more_workers = false;
    // Workers that go on taking batches: when memory runs short, all but
    // one retire after their batch.
    std::atomic<std::size_t> working{0};
    // Nobody but the main thread: the walk examines and writes.
    bool alone = false;
    std::vector<Job> pending;  // the walk's jobs not yet handed on
    ScanRecord walk_record;    // the walk's own, when it examines
};

// A note on standard error, the progress line cleared first. A note of
// the walk is counted by its kind, and past a few of a kind only counted.
void Note(Shared& shared, const std::string& path, const SkipReason& why);
void NoteLine(Shared& shared, const std::string& text);
// Counts an entry left out without a note (excluded by a pattern).
void CountSkip(Shared& shared, const SkipReason& why);

// Hands the walk's pending jobs on once there is a free slot for them.
// False once the run stopped.
bool FlushPending(Shared& shared);

// The scan of the options' paths, the lists read already.
[[nodiscard]] int ScanPaths(const ScanOptions& options, ToolOutput& out);

// The paths a run walks: those named and those of the lists, as written
// without doubled separators, each once, and without those that lie inside
// a folder named too. False, with a message said, when a list cannot be
// read.
[[nodiscard]] bool PathsToWalk(const ScanOptions& options, const ToolOutput& out,
                               std::vector<std::string>& paths);

// The writer's step: writes every slot that is done, as far as it can
// now; unordered, it puts out ahead of their turn the records of slots done
// early whose files cannot be reached again. False once the output stopped.
bool WriteDoneSlots(Shared& shared);

// The walk ended: the workers and the writer see it.
void WakeEnded(Shared& shared);

// The walk: every path of the options, into jobs.
void Walk(Shared& shared);

}  // namespace vexa
