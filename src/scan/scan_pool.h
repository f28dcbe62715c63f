// The scanner's workers: each claims a batch handed on in the ring,
// examines its files and leaves their records in its slot for the writer.
// They are started as files are found, up to the jobs asked for, and fewer
// when the system starts no more; with none at all, the thread that hands
// the batches on examines them itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/tool_io.h"
#include "scan/scan.h"
#include "scan/scan_batches.h"
#include "scan/scan_notes.h"

namespace vexa {

// Records in flight per job: enough that no worker waits for the walk or
// for a slow file ahead of it, few enough that memory stays small.
constexpr std::uint64_t kRecordsPerJob = 64;
// The room a worker needs: its stack (8 MiB where the system's default
// is) and as much again to examine files. One starts only while that much
// can be had, so that those started have room to work.
constexpr std::size_t kWorkerRoom = std::size_t{16} << 20;

// How a job becomes a record: the same for every worker.
struct RecordRules {
    const SignatureText* signatures = nullptr;
    ScanExtras extras;
    ScanFormat format = ScanFormat::Text;
    RecordFields fields;
    unsigned only = kEveryVerdict;  // the verdicts whose records are formatted
    // Every file may be reached twice (links followed, or patterns with
    // several paths): each one's identity is kept; else only those named
    // and those with more than one name.
    bool track_every_file = false;
    // Standard output, when it is a file on a disk, which the walk may
    // reach (vexa-scan . > out.txt): that file is left out, not examined
    // while it grows.
    bool output_known = false;
    FileIdentity output;
};

struct Pool {
    RecordRules rules;
    BatchRing* ring = nullptr;
    Notes* notes = nullptr;
    // As many as asked for; each opens its files past the descriptor table
    // when that many workers gain by it.
    std::size_t jobs_wanted = 1;
    bool past_table = false;
    // Only the thread that hands the batches on starts workers.
    std::vector<PlatformThread> workers;
    bool no_more_workers = false;
    // Workers that go on taking batches: when memory runs short, all but
    // one retire after their batch.
    std::atomic<std::size_t> working{0};
    std::atomic<bool> unreadable{false};  // some file or folder could not be read
    ScanRecord own_record;                // the record of that thread, when it examines
};

// Starts workers up to the jobs wanted, but no more than files were found
// so far. A worker that cannot be started, or would not have the memory
// to work, ends the starting, with a note.
void StartWorkers(Pool& pool);
// Examines the next batch handed on in the calling thread, when no
// worker does. False when there was none.
bool ExamineOwnBatch(Pool& pool);
// Waits for the workers to end: after the walk ended or the run stopped.
void JoinWorkers(Pool& pool);

}  // namespace vexa
