// The scanner's workers and the writer that keeps the records in order.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "companion/exit_status.h"
#include "companion/path_walk.h"
#include "companion/shown_text.h"
#include "companion/tool_signatures.h"
#include "scan/scan_jobs.h"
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

// Notes of one kind shown before the rest of that kind are only counted.
constexpr std::uint64_t kNotesShownOfAKind = 5;

constexpr SkipReason kSkippedOwnOutput{"skipped, the file the records are written to", "output files",
                                       "output file"};

// The record of one job, in the run's format, with what the writer needs.
void RecordOf(Shared& shared, const Job& job, ScanRecord& record, Finished& finished) {
    if (job.failed) {
        FailureRecord(job.path, job.status, job.reason, record);
    } else {
        ScanImage(job.path, job.follow, *shared.signatures, record, shared.extras);
    }
    finished.text.clear();
    finished.verdict = VerdictOf(record);
    finished.folder = job.failed && job.status == kStatusFolderUnreadable;
    finished.own_output = shared.output_known && record.identified &&
                          record.identity.device == shared.output.device &&
                          record.identity.inode == shared.output.inode;
    if (finished.own_output) {
        Note(shared, job.path, kSkippedOwnOutput);
        finished.text.clear();
        return;
    }
    finished.track = record.identified && (shared.track_every_file || job.named || record.identity.links > 1);
    finished.device = record.identity.device;
    finished.inode = record.identity.inode;
    // A record that --only leaves out is never formatted.
    if ((finished.verdict & shared.options->only) != 0)
        AppendRecord(finished.text, record, shared.options->format, shared.fields);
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
    Slot& slot = shared.ring[static_cast<std::size_t>(batch % shared.ring_size)];
    // The slot's records keep their room from batch to batch.
    slot.records.resize(slot.jobs.size());
    std::size_t done = 0;
    bool unreadable = false;
    for (const Job& job : slot.jobs) {
        if (shared.stopped.load(std::memory_order_relaxed)) break;
        RecordOf(shared, job, record, slot.records[done++]);
        if (job.failed || !record.opened) unreadable = true;
    }
    slot.records.resize(done);
    // The jobs stay: the walk's thread frees what it allocated, when it
    // fills the slot again, so that no thread frees into another's heap.
    if (unreadable) shared.unreadable.store(true);
    slot.state.store(kSlotDone);
    Wake(shared, shared.writer_wait);
}

// Whether this worker leaves the rest to the others: memory ran short,
// and another worker goes on.
bool Retire(Shared& shared) {
    if (!MemoryRanShort()) return false;
    std::size_t working = shared.working.load();
    while (working > 1) {
        if (shared.working.compare_exchange_weak(working, working - 1)) return true;
    }
    return false;
}

void Work(Shared& shared) {
    // Many workers open their files past the process's descriptor table
    // where the system allows, so that they do not queue for its lock.
    if (OpensPastTable(shared.jobs_wanted, ProcessorsToRunOn())) (void)OpenPastDescriptorTable();
    ScanRecord record;
    for (;;) {
        std::uint64_t batch = 0;
        if (shared.stopped.load()) return;
        if (Retire(shared)) {
            // The wake this worker may have taken goes on to another, which
            // takes the batch it was meant for.
            Wake(shared, shared.workers_wait);
            return;
        }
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
// found. A worker that cannot be started, or would not have the memory to
// work, ends the starting, with a note.
void StartWorkers(Shared& shared) {
    while (!shared.no_more_workers && shared.workers.size() < shared.jobs_wanted &&
           shared.workers.size() < shared.found.load()) {
        PlatformThread thread;
        std::string reason = "not enough memory";
        const bool room = !MemoryRanShort() && MemoryAvailable(kWorkerRoom);
        if (room) shared.working.fetch_add(1);
        if (!room || !StartThread(RunWorker, &shared, thread, reason)) {
            if (room) shared.working.fetch_sub(1);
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

// Hands a record to the output unless --only or an earlier record of the
// same file leaves it out, and counts it.
void TakeRecord(Shared& shared, Finished& finished) {
    if (finished.own_output) return;
    if (finished.track && !shared.seen.emplace(finished.device, finished.inode).second) {
        ++shared.tally.again;
        return;
    }
    if (finished.folder) {
        ++shared.tally.folders_unreadable;
    } else {
        for (unsigned k = 0; k < 4; ++k) {
            if (finished.verdict == 1u << k) ++shared.tally.by_verdict[k];
        }
    }
    if ((finished.verdict & shared.options->only) == 0) return;
    ++shared.tally.written;
    shared.out->pending += finished.text;
    // A huge record gives its room back.
    if (finished.text.capacity() > kToolBlockSize) finished.text = std::string();
}

// Hands on what is held once a block is full. False once the output stopped.
bool FlushFullBlock(Shared& shared) {
    ToolOutput& out = *shared.out;
    if (out.pending.size() >= kToolBlockSize && !FlushOut(out)) shared.stopped.store(true);
    return !shared.stopped.load();
}

// Puts out, ahead of its turn, the records of a slot done out of order
// whose file cannot come again. A file that may be reached twice waits for
// the slot's turn, so that the first name in walk order is the one written
// whichever worker finished first.
bool StreamSlot(Shared& shared, Slot& slot) {
    for (Finished& finished : slot.records) {
        if (!finished.track) TakeRecord(shared, finished);
    }
    slot.streamed = true;
    return FlushFullBlock(shared);
}

// Puts the slot's records out (those not streamed already) and frees it.
// False once the output stopped.
bool WriteSlot(Shared& shared, Slot& slot) {
    for (Finished& finished : slot.records) {
        if (!slot.streamed || finished.track) TakeRecord(shared, finished);
    }
    slot.streamed = false;
    shared.files_written += slot.files;
    slot.state.store(kSlotFree);
    Wake(shared, shared.walk_wait);
    ++shared.written;
    return FlushFullBlock(shared);
}

}  // namespace

void NoteLine(Shared& shared, const std::string& text) {
    if (shared.options->quiet || shared.options->no_notes) return;
    const std::lock_guard<std::mutex> hold(shared.error_lock);
    // A progress line is cleared first; the next update draws it again.
    WriteStandardError(std::string(shared.progress_shown ? "\r\x1b[K" : "") + "vexa-scan: " + text + "\n");
    shared.progress_shown = false;
}

void Note(Shared& shared, const std::string& path, const SkipReason& why) {
    {
        const std::lock_guard<std::mutex> hold(shared.error_lock);
        SkipCount& kind = shared.tally.skipped[why.note];
        kind.many = why.many;
        kind.one = why.one;
        kind.noted = true;
        if (++kind.count > kNotesShownOfAKind) return;
    }
    std::string line;
    AppendTextField(line, path);
    NoteLine(shared, line + ": " + why.note);
}

void CountSkip(Shared& shared, const SkipReason& why) {
    const std::lock_guard<std::mutex> hold(shared.error_lock);
    SkipCount& kind = shared.tally.skipped[why.note];
    kind.many = why.many;
    kind.one = why.one;
    ++kind.count;
}

bool FlushPending(Shared& shared) {
    if (shared.pending.empty()) return !shared.stopped.load();
    // Only the walk hands batches on.
    const std::uint64_t batch = shared.handed.load(std::memory_order_relaxed);
    Slot& slot = shared.ring[static_cast<std::size_t>(batch % shared.ring_size)];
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

// The slot whose turn it is, when it is done: the batches are freed in
// their order, so that the walk, which fills them in that order, waits for
// nothing more than the oldest.
Slot* SlotInTurn(Shared& shared) {
    Slot& slot = shared.ring[static_cast<std::size_t>(shared.written % shared.ring_size)];
    return slot.state.load() == kSlotDone ? &slot : nullptr;
}

// Unordered, a slot done ahead of its turn whose records are not yet out.
// Null when none is, and always in order.
Slot* SlotToStream(Shared& shared) {
    if (!shared.options->unordered) return nullptr;
    for (std::uint64_t i = 1; i < shared.ring_size; ++i) {
        Slot& slot = shared.ring[static_cast<std::size_t>((shared.written + i) % shared.ring_size)];
        if (slot.state.load() == kSlotDone && !slot.streamed) return &slot;
    }
    return nullptr;
}

}  // namespace

bool WriteDoneSlots(Shared& shared) {
    for (;;) {
        if (Slot* slot = SlotInTurn(shared)) {
            if (!WriteSlot(shared, *slot)) return false;
        } else if (Slot* ahead = SlotToStream(shared)) {
            if (!StreamSlot(shared, *ahead)) return false;
        } else {
            return !shared.stopped.load();
        }
    }
}

namespace {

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
        if (!WriteDoneSlots(shared)) break;
        if (AllWritten(shared)) break;
        // Nothing more is ready: what is held leaves now.
        if (!out.pending.empty() && !FlushOut(out)) break;
        Sleep(
            shared, shared.writer_wait,
            [&] {
                return shared.stopped.load() || SlotInTurn(shared) != nullptr ||
                       SlotToStream(shared) != nullptr || AllWritten(shared);
            },
            std::chrono::milliseconds(200));
        if (shared.stopped.load()) break;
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
    // The walk may still be noting while it sees the stop: the progress
    // line is the notes' to clear, under their lock.
    const std::lock_guard<std::mutex> hold(shared.error_lock);
    if (shared.progress_shown) WriteStandardError("\r\x1b[K");
    shared.progress_shown = false;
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

std::string Count(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The summary: the files by verdict, the entries skipped by reason, the
// time taken. Notes past the few shown of a kind are counted here.
void ShowSummary(const Shared& shared, double seconds) {
    const Tally& tally = shared.tally;
    std::uint64_t files = 0;
    for (const std::uint64_t count : tally.by_verdict) files += count;
    std::string line = "vexa-scan: " + Count(files, "file", "files") + ": " +
                       std::to_string(tally.by_verdict[0]) + " named, " +
                       std::to_string(tally.by_verdict[1]) + " unknown, " +
                       Count(tally.by_verdict[2], "not a PE image", "not PE images") + ", " +
                       std::to_string(tally.by_verdict[3]) + " unreadable";
    if (tally.folders_unreadable > 0)
        line += "; " + Count(tally.folders_unreadable, "folder", "folders") + " unreadable";
    if (shared.options->only != kEveryVerdict) line += "; " + std::to_string(tally.written) + " written";
    std::uint64_t skipped = tally.again;
    for (const auto& kind : tally.skipped) skipped += kind.second.count;
    if (skipped > 0) {
        line += "; " + std::to_string(skipped) + " skipped (";
        bool first = true;
        for (const auto& kind : tally.skipped) {
            line += (first ? "" : ", ") + Count(kind.second.count, kind.second.one, kind.second.many);
            first = false;
        }
        if (tally.again > 0)
            line += std::string(first ? "" : ", ") + std::to_string(tally.again) + " reached again";
        line += ")";
    }
    // The output stopped before every record was written (a reader such as
    // head went away, or a write failed): the counts are of a part only.
    if (shared.out->stopped) {
        line += shared.out->failed ? "; cut short: the output could not be written"
                                   : "; cut short: the reader of the output went away";
    }
    char rate[64];
    std::snprintf(rate, sizeof rate, "; %.2f s, %.0f files/s", seconds,
                  seconds > 0 ? static_cast<double>(files) / seconds : 0.0);
    WriteStandardError(line + rate + "\n");
}

// Without the summary, the notes past the few shown of a kind are counted
// on one line each.
void ShowNotesLeftOut(const Shared& shared) {
    for (const auto& kind : shared.tally.skipped) {
        if (!kind.second.noted || kind.second.count <= kNotesShownOfAKind) continue;
        WriteStandardError("vexa-scan: " + std::to_string(kind.second.count - kNotesShownOfAKind) +
                           " more entries " + kind.first + ", not shown one by one\n");
    }
}

}  // namespace

int RunScan(const ScanOptions& options, ToolOutput& out) {
    ScanOptions run = options;
    if (!PathsToWalk(options, out, run.paths)) return kExitFailed;
    return ScanPaths(run, out);
}

int ScanPaths(const ScanOptions& options, ToolOutput& out) {
    const auto start = std::chrono::steady_clock::now();
    SignatureText signatures;
    if (!UseSignatures(options, out, signatures)) return kExitFailed;

    Shared shared;
    shared.options = &options;
    shared.signatures = &signatures;
    shared.out = &out;
    shared.fields.hash = options.hash;
    shared.fields.explain = options.explain;
    shared.extras.hash = options.hash;
    shared.extras.explain = options.explain;
    shared.extras.identify = true;
    shared.fields.toolchain = options.toolchain;
    shared.extras.toolchain = options.toolchain;
    // Links followed may lead to any file again; paths named inside others
    // were dropped, unless patterns choose the files (a path named may be
    // one the walk of its folder leaves out).
    shared.track_every_file = options.follow || (options.paths.size() > 1 &&
                                                 (!options.include.empty() || !options.exclude.empty()));
    shared.output_known = out.capture == nullptr && IdentifyStandardOutput(shared.output);
    std::size_t jobs = BoundedJobs(
        options.jobs != 0 ? options.jobs : DefaultJobs(ProcessorsToRunOn(), CanOpenPastDescriptorTable()));
    // No more jobs than there is room for: the records in flight and the
    // workers follow the jobs.
    jobs = std::max<std::size_t>(1, std::min(jobs, BlocksAvailable(kWorkerRoom, jobs)));
    // Each worker, each look-ahead lister and the walk hold one file or
    // folder open at a time: together no more than the limit of open files
    // leaves. With room for one only, the main thread walks and examines.
    const std::size_t slots = FreeFileSlots();
    if (slots > 1) jobs = std::min(jobs, slots - 1);
    shared.listers = std::min(ListersFor(jobs), slots > jobs + 1 ? slots - jobs - 1 : 0);
    // As many records in flight as kRecordsPerJob a job, a batch more.
    shared.ring_size = (kRecordsPerJob * jobs + kBatch) / kBatch;
    shared.ring = std::make_unique<Slot[]>(static_cast<std::size_t>(shared.ring_size));
    shared.jobs_wanted = jobs;

    if (options.format == ScanFormat::Csv) WriteOut(out, CsvHeader(shared.fields));
    PlatformThread walker;
    std::string reason;
    if (out.stopped) {
        // The header could not be written: nothing is examined.
    } else if (slots > 1 && StartThread(RunWalk, &shared, walker, reason)) {
        WriteRecords(shared);
        JoinThread(walker);
    } else {
        // No thread at all: the main thread walks, examines and writes.
        NoteLine(shared, slots > 1
                             ? "cannot start a thread (" + reason + "): the files are examined one by one"
                             : std::string("room for one open file only (the limit of open files): the "
                                           "files are examined one by one"));
        shared.alone = true;
        shared.no_more_workers = true;
        Walk(shared);
    }
    for (PlatformThread& worker : shared.workers) JoinThread(worker);
    const int status = FinishOut(out, shared.unreadable ? kExitIncomplete : kExitDone);
    // A summary asked for is shown, --quiet or not.
    const bool summary =
        options.summary == SummaryRule::Always || (!options.quiet && StandardErrorIsTerminal());
    if (summary) {
        ShowSummary(shared, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    } else if (!options.quiet && !options.no_notes) {
        ShowNotesLeftOut(shared);
    }
    // The status says that something could not be read, which --only left
    // out of the records: a note says what, unless the summary did.
    const std::uint64_t unread = shared.tally.by_verdict[3] + shared.tally.folders_unreadable;
    if (!summary && !options.quiet && unread > 0 && (options.only & kVerdictUnreadable) == 0) {
        NoteLine(shared, Count(shared.tally.by_verdict[3], "file", "files") + " and " +
                             Count(shared.tally.folders_unreadable, "folder", "folders") +
                             " could not be read; --only leaves their records out");
    }
    return status;
}

}  // namespace vexa
