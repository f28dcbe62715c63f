#include "scan/scan_pool.h"

#include <string>

#include "companion/shown_text.h"
#include "platform/platform.h"

namespace vexa {
namespace {

constexpr SkipReason kSkippedOwnOutput{"skipped, the file the records are written to", "output files",
                                       "output file"};

// The record of one job, in the run's format, with what the writer needs.
void RecordOf(Pool& pool, const Job& job, ScanRecord& record, Finished& finished) {
    const RecordRules& rules = pool.rules;
    if (job.failed) {
        FailureRecord(job.path, job.status, job.reason, record);
    } else {
        ScanImage(job.path, job.follow, *rules.signatures, record, rules.extras);
    }
    finished.text.clear();
    finished.verdict = VerdictOf(record);
    finished.folder = job.failed && job.status == kStatusFolderUnreadable;
    finished.own_output = rules.output_known && record.found.identified &&
                          record.found.identity.device == rules.output.device &&
                          record.found.identity.inode == rules.output.inode;
    if (finished.own_output) {
        Note(*pool.notes, job.path, kSkippedOwnOutput);
        finished.text.clear();
        return;
    }
    finished.track =
        record.found.identified && (rules.track_every_file || job.named || record.found.identity.links > 1);
    finished.device = record.found.identity.device;
    finished.inode = record.found.identity.inode;
    // A record that --only leaves out is never formatted.
    if ((finished.verdict & rules.only) != 0) AppendRecord(finished.text, record, rules.format, rules.fields);
}

// Examines the batch's files into its slot, which is then Done.
void Examine(Pool& pool, std::uint64_t batch, ScanRecord& record) {
    BatchRing& ring = *pool.ring;
    Slot& slot = SlotOf(ring, batch);
    // The slot's records keep their room from batch to batch.
    slot.records.resize(slot.jobs.size());
    std::size_t done = 0;
    bool unreadable = false;
    for (const Job& job : slot.jobs) {
        if (ring.stopped.load(std::memory_order_relaxed)) break;
        RecordOf(pool, job, record, slot.records[done++]);
        if (job.failed || !record.found.opened) unreadable = true;
    }
    slot.records.resize(done);
    // The jobs stay: the walk's thread frees what it allocated, when it
    // fills the slot again, so that no thread frees into another's heap.
    if (unreadable) pool.unreadable.store(true);
    FinishBatch(ring, slot);
}

// Whether this worker leaves the rest to the others: memory ran short,
// and another worker goes on.
bool Retire(Pool& pool) {
    if (!MemoryRanShort()) return false;
    std::size_t working = pool.working.load();
    while (working > 1) {
        if (pool.working.compare_exchange_weak(working, working - 1)) return true;
    }
    return false;
}

void Work(Pool& pool) {
    BatchRing& ring = *pool.ring;
    // Many workers open their files past the process's descriptor table
    // where the system allows, so that they do not queue for its lock.
    if (pool.past_table) (void)OpenPastDescriptorTable();
    ScanRecord record;
    for (;;) {
        std::uint64_t batch = 0;
        if (ring.stopped.load()) return;
        if (Retire(pool)) {
            // The wake this worker may have taken goes on to another, which
            // takes the batch it was meant for.
            Wake(ring, ring.workers_wait);
            return;
        }
        if (Claim(ring, batch)) {
            Examine(pool, batch, record);
            continue;
        }
        // The walk hands on no batch after it ended.
        if (AllClaimed(ring)) return;
        Sleep(ring, ring.workers_wait, [&] {
            return ring.stopped.load() || ring.walk_ended.load() || ring.claimed.load() < ring.handed.load();
        });
    }
}

void RunWorker(void* pool) { Work(*static_cast<Pool*>(pool)); }

}  // namespace

void StartWorkers(Pool& pool) {
    while (!pool.no_more_workers && pool.workers.size() < pool.jobs_wanted &&
           pool.workers.size() < pool.ring->found.load()) {
        PlatformThread thread;
        std::string reason = "not enough memory";
        const bool room = !MemoryRanShort() && MemoryAvailable(kWorkerRoom);
        if (room) pool.working.fetch_add(1);
        if (!room || !StartThread(RunWorker, &pool, thread, reason)) {
            if (room) pool.working.fetch_sub(1);
            pool.no_more_workers = true;
            NoteLine(*pool.notes, "cannot start more than " +
                                      Plural(pool.workers.size(), "worker", "workers") + " (" + reason +
                                      "): " +
                                      (pool.workers.empty() ? "the walk examines the files itself"
                                                            : "the files are examined by those"));
            return;
        }
        pool.workers.push_back(thread);
    }
}

bool ExamineOwnBatch(Pool& pool) {
    std::uint64_t batch = 0;
    if (!Claim(*pool.ring, batch)) return false;
    Examine(pool, batch, pool.own_record);
    return true;
}

void JoinWorkers(Pool& pool) {
    for (PlatformThread& worker : pool.workers) JoinThread(worker);
}

}  // namespace vexa
