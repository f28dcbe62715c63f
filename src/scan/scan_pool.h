// The scanner's parts that meet: the walk numbers the files it finds and
// queues them as jobs; the workers examine them; the writer puts the
// records out in that numbering unless --unordered. The walk waits while
// too many records are in flight, so memory follows the jobs, not the size
// of the tree.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "companion/tool_output.h"
#include "platform/tool_io.h"
#include "scan/scan_run.h"

namespace vexa {

// Records in flight per job: enough that no worker waits for the walk or
// for a slow file ahead of it, few enough that memory stays small.
constexpr std::uint64_t kRecordsPerJob = 64;
// Files handed on under one lock: the walk queues them, a worker takes
// them, in batches of up to this many, so that the threads meet rarely.
constexpr std::size_t kBatch = 32;

struct Job {
    std::uint64_t number = 0;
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
    bool track = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What the run counts for its summary.
struct Tally {
    std::uint64_t by_verdict[4] = {};  // named, unknown, not PE, unreadable
    std::uint64_t written = 0;
    std::uint64_t again = 0;                       // files reached a second time, left out
    std::map<std::string, std::uint64_t> skipped;  // by the note's text
};

struct Shared {
    const ScanOptions* options = nullptr;
    const SignatureText* signatures = nullptr;
    ToolOutput* out = nullptr;
    RecordFields fields;
    ScanExtras extras;
    // Every file may be reached twice (several paths named, links
    // followed): each one's identity is kept; else only those with more
    // than one name.
    bool track_every_file = false;
    std::mutex lock;
    std::condition_variable work_ready;    // a job was queued, or the walk ended
    std::condition_variable record_ready;  // a record is done
    std::condition_variable room;          // a record was written
    std::deque<Job> jobs;
    std::map<std::uint64_t, Finished> done;  // records not yet written
    std::uint64_t found = 0;                 // files numbered by the walk
    std::uint64_t written = 0;               // records written
    std::uint64_t window = 0;
    bool walk_ended = false;
    bool stopped = false;                 // the output was closed: everything ends quietly
    std::atomic<bool> unreadable{false};  // some file or folder could not be read
    std::mutex error_lock;                // notes, the progress line and the tally's skips
    bool progress_shown = false;
    Tally tally;  // the writer's, but for the skips (under error_lock)
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;  // the writer's: files that may come again
    // The workers: as many as asked for, started as files are found, fewer
    // when the system starts no more. None at all: the walk examines.
    std::size_t jobs_wanted = 1;
    std::vector<PlatformThread> workers;
    bool no_more_workers = false;
    // Nobody but the main thread: the walk examines and writes.
    bool alone = false;
    std::vector<Job> pending;  // the walk's jobs not yet queued
};

// A note on standard error, the progress line cleared first. A note of
// the walk is counted by its kind, and past a few of a kind only counted.
void Note(Shared& shared, const std::string& path, const char* what);
void NoteLine(Shared& shared, const std::string& text);
// Counts an entry left out without a note (excluded by a pattern).
void CountSkip(Shared& shared, const char* what);

// Hands the walk's pending jobs on once there is room for them. False once
// the run stopped.
bool FlushPending(Shared& shared);

// The scan of the options' paths, the lists read already.
[[nodiscard]] int ScanPaths(const ScanOptions& options, ToolOutput& out);

// The walk: every path of the options, into jobs.
void Walk(Shared& shared);

}  // namespace vexa
