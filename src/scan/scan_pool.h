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
    bool failed = false;  // a record of a failure, made by the walk
    std::string status;   // of that failure
    std::string reason;
};

struct Shared {
    const ScanOptions* options = nullptr;
    const SignatureText* signatures = nullptr;
    ToolOutput* out = nullptr;
    std::mutex lock;
    std::condition_variable work_ready;    // a job was queued, or the walk ended
    std::condition_variable record_ready;  // a record is done
    std::condition_variable room;          // a record was written
    std::deque<Job> jobs;
    std::map<std::uint64_t, std::string> done;  // records not yet written
    std::uint64_t found = 0;                    // files numbered by the walk
    std::uint64_t written = 0;                  // records written
    std::uint64_t window = 0;
    bool walk_ended = false;
    bool stopped = false;                 // the output was closed: everything ends quietly
    std::atomic<bool> unreadable{false};  // some file or folder could not be read
    std::mutex error_lock;                // notes and the progress line
    bool progress_shown = false;
    // The workers: as many as asked for, started as files are found, fewer
    // when the system starts no more. None at all: the walk examines.
    std::size_t jobs_wanted = 1;
    std::vector<PlatformThread> workers;
    bool no_more_workers = false;
    // Nobody but the main thread: the walk examines and writes.
    bool alone = false;
    std::vector<Job> pending;  // the walk's jobs not yet queued
};

// A note on standard error, the progress line cleared first.
void Note(Shared& shared, const std::string& path, const char* what);
void NoteLine(Shared& shared, const std::string& text);

// Hands the walk's pending jobs on once there is room for them. False once
// the run stopped.
bool FlushPending(Shared& shared);

// The walk: every path of the options, into jobs.
void Walk(Shared& shared);

}  // namespace vexa
