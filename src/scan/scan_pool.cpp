// The scanner's workers and the writer that keeps the records in order.
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "companion/exit_status.h"
#include "companion/shown_text.h"
#include "companion/tool_signatures.h"
#include "scan/scan_pool.h"

namespace vexa {
namespace {

// Wakes one sleeper of `waiting`, or all, if any sleeps: after the change it
// waits for was made.
void Wake(Shared& shared, Waiting& waiting, bool all = false) {
    if (waiting.sleepers.load() == 0) return;
    const std::lock_guard<std::mutex> hold(shared.lock);
    if (all) {
        waiting.ready.notify_all();
    } else {
        waiting.ready.notify_one();
    }
}

void WakeEveryone(Shared& shared) {
    Wake(shared, shared.workers_wait, true);
    Wake(shared, shared.writer_wait, true);
    Wake(shared, shared.walk_wait, true);
}

// Sleeps until `done` holds, or for `most` at the longest.
template <typename Done>
void Sleep(Shared& shared, Waiting& waiting, Done done,
           std::chrono::milliseconds most = std::chrono::milliseconds::max()) {
    std::unique_lock<std::mutex> hold(shared.lock);
    waiting.sleepers.fetch_add(1);
    if (most == std::chrono::milliseconds::max()) {
        waiting.ready.wait(hold, done);
    } else {
        waiting.ready.wait_for(hold, most, done);
    }
    waiting.sleepers.fetch_sub(1);
}

// The record of one job, in the run's format, after those in `text`.
void RecordOf(const Shared& shared, const Job& job, ScanRecord& record, std::string& text) {
    if (job.failed) {
        FailureRecord(job.path, job.status, job.reason, record);
    } else {
        ScanImage(job.path, job.follow, *shared.signatures, record);
    }
    AppendRecord(text, record, shared.options->format);
}

// Takes the next batch handed on, if there is one.
bool Claim(Shared& shared, std::uint64_t& batch) {
    std::uint64_t next = shared.claimed.load();
    while (next < shared.handed.load()) {
        if (shared.claimed.compare_exchange_weak(next, next + 1)) {
            batch = next;
            return true;
        }
    }
    return false;
}

// Examines the batch's files into its slot, which is then Done.
void Examine(Shared& shared, std::uint64_t batch, ScanRecord& record) {
    Slot& slot = shared.ring[batch % shared.ring_size];
    slot.records.clear();
    bool unreadable = false;
    for (const Job& job : slot.jobs) {
        if (shared.stopped.load(std::memory_order_relaxed)) break;
        RecordOf(shared, job, record, slot.records);
        if (job.failed || !record.opened) unreadable = true;
    }
    // The jobs stay: the walk's thread frees what it allocated, when it
    // fills the slot again, so that no thread frees into another's heap.
    if (unreadable) shared.unreadable.store(true);
    slot.state.store(kSlotDone);
    Wake(shared, shared.writer_wait);
}

void Work(Shared& shared) {
    ScanRecord record;
    for (;;) {
        std::uint64_t batch = 0;
        if (shared.stopped.load()) return;
        if (Claim(shared, batch)) {
            Examine(shared, batch, record);
            continue;
        }
        // The walk hands on no batch after it ended.
        if (shared.walk_ended.load() && shared.claimed.load() >= shared.handed.load()) return;
        Sleep(shared, shared.workers_wait, [&] {
            return shared.stopped.load() || shared.walk_ended.load() ||
                   shared.claimed.load() < shared.handed.load();
        });
    }
}

void RunWorker(void* shared) { Work(*static_cast<Shared*>(shared)); }

// Starts workers up to the jobs asked for, but no more than files were
// found. A worker that cannot be started ends the starting, with a note.
void StartWorkers(Shared& shared) {
    while (!shared.no_more_workers && shared.workers.size() < shared.jobs_wanted &&
           shared.workers.size() < shared.found.load()) {
        PlatformThread thread;
        std::string reason;
        if (!StartThread(RunWorker, &shared, thread, reason)) {
            shared.no_more_workers = true;
            NoteLine(shared, "cannot start more than " + Plural(shared.workers.size(), "worker", "workers") +
                                 " (" + reason + "): " +
                                 (shared.workers.empty() ? "the walk examines the files itself"
                                                         : "the files are examined by those"));
            return;
        }
        shared.workers.push_back(thread);
    }
}

// Puts the slot's records out and frees it. False once the output stopped.
bool WriteSlot(Shared& shared, Slot& slot) {
    ToolOutput& out = *shared.out;
    out.pending += slot.records;
    shared.files_written += slot.files;
    // A batch of huge records gives its room back.
    if (slot.records.capacity() > kToolBlockSize) {
        slot.records = std::string();
    } else {
        slot.records.clear();
    }
    slot.state.store(kSlotFree);
    Wake(shared, shared.walk_wait);
    ++shared.written;
    if (out.pending.size() >= kToolBlockSize && !FlushOut(out)) shared.stopped.store(true);
    return !shared.stopped.load();
}

}  // namespace

void NoteLine(Shared& shared, const std::string& text) {
    if (shared.options->quiet) return;
    const std::lock_guard<std::mutex> hold(shared.error_lock);
    // A progress line is cleared first; the next update draws it again.
    WriteStandardError(std::string(shared.progress_shown ? "\r\x1b[K" : "") + "vexa-scan: " + text + "\n");
    shared.progress_shown = false;
}

void Note(Shared& shared, const std::string& path, const char* what) {
    std::string line;
    AppendTextField(line, path);
    NoteLine(shared, line + ": " + what);
}

bool FlushPending(Shared& shared) {
    if (shared.pending.empty()) return !shared.stopped.load();
    // Only the walk hands batches on.
    const std::uint64_t batch = shared.handed.load(std::memory_order_relaxed);
    Slot& slot = shared.ring[batch % shared.ring_size];
    if (slot.state.load() != kSlotFree) {
        Sleep(shared, shared.walk_wait,
              [&] { return shared.stopped.load() || slot.state.load() == kSlotFree; });
    }
    if (shared.stopped.load()) return false;
    // The slot's jobs of its last batch come back, to be freed here, and
    // their room serves the next batch.
    slot.jobs.swap(shared.pending);
    shared.pending.clear();
    slot.files = slot.jobs.size();
    slot.state.store(kSlotFilled);
    shared.found.fetch_add(slot.files);
    shared.handed.store(batch + 1);
    if (!shared.alone) StartWorkers(shared);
    if (!shared.workers.empty()) {
        Wake(shared, shared.workers_wait);
        return !shared.stopped.load();
    }
    // Without workers the walk's own thread examines; alone, it writes too,
    // at once, in the walk's order.
    std::uint64_t mine = 0;
    if (Claim(shared, mine)) Examine(shared, mine, shared.walk_record);
    if (shared.alone) WriteSlot(shared, slot);
    return !shared.stopped.load();
}

void WakeEnded(Shared& shared) {
    Wake(shared, shared.workers_wait, true);
    Wake(shared, shared.writer_wait, true);
}

namespace {

// The progress line: files done of found, files per second, time left.
void ShowProgress(Shared& shared, std::uint64_t written, std::uint64_t found, bool walk_ended,
                  double seconds) {
    const double rate = seconds > 0 ? static_cast<double>(written) / seconds : 0;
    std::string line = "\r\x1b[K" + std::to_string(written) + " of " + std::to_string(found) +
                       (walk_ended ? "" : "+") + " files, " +
                       std::to_string(static_cast<std::uint64_t>(rate)) + " files/s";
    if (walk_ended && rate > 0) {
        line += ", " +
                std::to_string(static_cast<std::uint64_t>(static_cast<double>(found - written) / rate)) +
                " s left";
    }
    const std::lock_guard<std::mutex> hold(shared.error_lock);
    WriteStandardError(line);
    shared.progress_shown = true;
}

// The next slot to write: in the batches' order, or unordered any that is
// done. Null when none is.
Slot* NextDone(Shared& shared) {
    if (!shared.options->unordered) {
        Slot& slot = shared.ring[shared.written % shared.ring_size];
        return slot.state.load() == kSlotDone ? &slot : nullptr;
    }
    for (std::uint64_t i = 0; i < shared.ring_size; ++i) {
        Slot& slot = shared.ring[(shared.written + i) % shared.ring_size];
        if (slot.state.load() == kSlotDone) return &slot;
    }
    return nullptr;
}

// Every batch handed on is written, and the walk hands on no more.
bool AllWritten(const Shared& shared) {
    return shared.walk_ended.load() && shared.written == shared.handed.load();
}

// Writes the records as they come, in batch order unless unordered, until
// all are written or the output stops, which stops the whole run.
void WriteRecords(Shared& shared) {
    const bool progress = !shared.options->quiet && StandardErrorIsTerminal();
    const auto start = std::chrono::steady_clock::now();
    auto last_progress = start;
    ToolOutput& out = *shared.out;
    for (;;) {
        Slot* slot = NextDone(shared);
        if (slot != nullptr) {
            if (!WriteSlot(shared, *slot)) break;
        } else {
            if (AllWritten(shared)) break;
            // Nothing more is ready: what is held leaves now.
            if (!out.pending.empty() && !FlushOut(out)) break;
            Sleep(
                shared, shared.writer_wait,
                [&] { return shared.stopped.load() || NextDone(shared) != nullptr || AllWritten(shared); },
                std::chrono::milliseconds(200));
            if (shared.stopped.load()) break;
        }
        if (progress) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_progress >= std::chrono::milliseconds(250)) {
                last_progress = now;
                ShowProgress(shared, shared.files_written, shared.found.load(), shared.walk_ended.load(),
                             std::chrono::duration<double>(now - start).count());
            }
        }
    }
    // Everything ends: the walk and the workers see this at their next step.
    if (!AllWritten(shared)) shared.stopped.store(true);
    WakeEveryone(shared);
    if (shared.progress_shown) WriteStandardError("\r\x1b[K");
}

void RunWalk(void* shared) { Walk(*static_cast<Shared*>(shared)); }

// Says what the signature file is, and whether a run can go on with it.
bool UseSignatures(const ScanOptions& options, const ToolOutput& out, SignatureText& signatures) {
    const LoadedSignatures loaded = LoadToolSignatures(options.signatures, signatures);
    const std::string name = ShownText(loaded.name);
    if (loaded.result == SignatureLoad::Unreadable && !options.signatures.empty()) {
        Say(out, "cannot read the signature file " + name + ": " + loaded.reason);
        return false;
    }
    if (options.quiet) return true;
    if (loaded.result == SignatureLoad::Unreadable) {
        Say(out,
            "cannot read the signature file " + name + " (" + loaded.reason + "): every name is Unknow!");
    } else if (loaded.result == SignatureLoad::NoneFound) {
        Say(out, "no signature file (VEXA.SIG here or installed): every name is Unknow!");
    } else if (loaded.warning != nullptr) {
        Say(out, "warning: the signature file " + name + ": " + loaded.warning);
    }
    return true;
}

}  // namespace

int RunScan(const ScanOptions& options, ToolOutput& out) {
    SignatureText signatures;
    if (!UseSignatures(options, out, signatures)) return kExitFailed;

    Shared shared;
    shared.options = &options;
    shared.signatures = &signatures;
    shared.out = &out;
    std::size_t jobs = options.jobs;
    if (jobs == 0) jobs = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    jobs = std::min(jobs, kMaxJobs);
    // As many records in flight as kRecordsPerJob a job, a batch more.
    shared.ring_size = (kRecordsPerJob * jobs + kBatch) / kBatch;
    shared.ring = std::make_unique<Slot[]>(shared.ring_size);
    shared.jobs_wanted = jobs;

    if (options.format == ScanFormat::Csv) WriteOut(out, CsvHeader());
    PlatformThread walker;
    std::string reason;
    if (out.stopped) {
        // The header could not be written: nothing is examined.
    } else if (StartThread(RunWalk, &shared, walker, reason)) {
        WriteRecords(shared);
        JoinThread(walker);
    } else {
        // No thread at all: the main thread walks, examines and writes.
        NoteLine(shared, "cannot start a thread (" + reason + "): the files are examined one by one");
        shared.alone = true;
        shared.no_more_workers = true;
        Walk(shared);
    }
    for (PlatformThread& worker : shared.workers) JoinThread(worker);
    return FinishOut(out, shared.unreadable ? kExitIncomplete : kExitDone);
}

}  // namespace vexa
