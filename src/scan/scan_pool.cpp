// The scanner's workers and the writer that keeps the records in order.
#include <algorithm>
#include <chrono>
#include <thread>

#include "companion/exit_status.h"
#include "companion/shown_text.h"
#include "companion/tool_signatures.h"
#include "scan/scan_pool.h"

namespace vexa {
namespace {

// The record of one job, in the run's format.
void RecordOf(const Shared& shared, const Job& job, ScanRecord& record, std::string& text, bool& unreadable) {
    if (job.failed) {
        FailureRecord(job.path, job.status, job.reason, record);
    } else {
        ScanImage(job.path, job.follow, *shared.signatures, record);
        if (!record.opened) unreadable = true;
    }
    text.clear();
    AppendRecord(text, record, shared.options->format);
}

void Work(Shared& shared) {
    ScanRecord record;
    std::vector<Job> batch;
    std::vector<std::pair<std::uint64_t, std::string>> done;
    bool unreadable = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(shared.lock);
            for (auto& finished : done) shared.done.emplace(finished.first, std::move(finished.second));
            if (!done.empty()) shared.record_ready.notify_one();
            done.clear();
            if (unreadable) shared.unreadable = true;
            shared.work_ready.wait(
                hold, [&] { return shared.stopped || !shared.jobs.empty() || shared.walk_ended; });
            if (shared.stopped || shared.jobs.empty()) return;
            // A fair share of what is queued, so that no worker idles while
            // another holds a batch.
            std::size_t take = shared.jobs.size() / std::max<std::size_t>(1, shared.workers.size());
            take = take < 1 ? 1 : take > kBatch ? kBatch : take;
            batch.clear();
            for (std::size_t k = 0; k < take; ++k) {
                batch.push_back(std::move(shared.jobs.front()));
                shared.jobs.pop_front();
            }
        }
        for (const Job& job : batch) {
            std::string text;
            RecordOf(shared, job, record, text, unreadable);
            done.emplace_back(job.number, std::move(text));
        }
    }
}

void RunWorker(void* shared) { Work(*static_cast<Shared*>(shared)); }

// Starts workers up to the jobs asked for, but no more than files were
// found. A worker that cannot be started ends the starting, with a note.
void StartWorkers(Shared& shared) {
    while (!shared.no_more_workers && shared.workers.size() < shared.jobs_wanted &&
           shared.workers.size() < shared.found) {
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

// Without workers: the walk's own thread examines the jobs.
void ExamineQueued(Shared& shared, std::unique_lock<std::mutex>& hold) {
    ScanRecord record;
    while (!shared.jobs.empty() && !shared.stopped) {
        Job job = std::move(shared.jobs.front());
        shared.jobs.pop_front();
        hold.unlock();
        std::string text;
        bool unreadable = false;
        RecordOf(shared, job, record, text, unreadable);
        if (unreadable) shared.unreadable = true;
        hold.lock();
        if (shared.alone) {
            // Alone, the records leave at once, in the walk's order.
            if (!WriteOut(*shared.out, text)) shared.stopped = true;
            ++shared.written;
        } else {
            shared.done.emplace(job.number, std::move(text));
            shared.record_ready.notify_one();
        }
    }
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
    if (shared.pending.empty()) return !shared.stopped;
    std::unique_lock<std::mutex> hold(shared.lock);
    const std::uint64_t count = shared.pending.size();
    if (!shared.alone) {
        shared.room.wait(
            hold, [&] { return shared.stopped || shared.found - shared.written + count <= shared.window; });
    }
    if (shared.stopped) return false;
    for (Job& job : shared.pending) {
        job.number = shared.found++;
        shared.jobs.push_back(std::move(job));
    }
    shared.pending.clear();
    if (!shared.alone) StartWorkers(shared);
    if (shared.workers.empty()) {
        ExamineQueued(shared, hold);
    } else {
        shared.work_ready.notify_all();
    }
    return !shared.stopped;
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

// Hands the held records on, outside the lock. False once the output
// stopped: a reader that went away, or a write that failed.
bool HandOn(Shared& shared, std::unique_lock<std::mutex>& hold) {
    hold.unlock();
    const bool wrote = FlushOut(*shared.out);
    hold.lock();
    return wrote;
}

// Writes the records as they come, in number order unless unordered, until
// all are written or the output stops, which stops the whole run.
void WriteRecords(Shared& shared) {
    const bool progress = !shared.options->quiet && StandardErrorIsTerminal();
    const auto start = std::chrono::steady_clock::now();
    auto last_progress = start;
    ToolOutput& out = *shared.out;
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;) {
        const auto ready = [&] {
            if (shared.done.empty()) return false;
            return shared.options->unordered || shared.done.begin()->first == shared.written;
        };
        const bool all_written = shared.walk_ended && shared.written == shared.found;
        if (!ready()) {
            // Nothing more is ready: what is held leaves now.
            if (!out.pending.empty() && !HandOn(shared, hold)) break;
            if (all_written) break;
            shared.record_ready.wait_for(hold, std::chrono::milliseconds(200), [&] {
                return ready() || (shared.walk_ended && shared.written == shared.found);
            });
        } else {
            const auto first = shared.done.begin();
            out.pending += first->second;
            shared.done.erase(first);
            ++shared.written;
            if (shared.found - shared.written + kBatch <= shared.window) shared.room.notify_one();
            if (out.pending.size() >= kToolBlockSize && !HandOn(shared, hold)) break;
        }
        if (progress) {
            const auto now = std::chrono::steady_clock::now();
            if (now - last_progress >= std::chrono::milliseconds(250)) {
                last_progress = now;
                const std::uint64_t written = shared.written, found = shared.found;
                const bool walk_ended = shared.walk_ended;
                hold.unlock();
                ShowProgress(shared, written, found, walk_ended,
                             std::chrono::duration<double>(now - start).count());
                hold.lock();
            }
        }
    }
    // Everything ends: the walk and the workers see this at their next step.
    shared.stopped = shared.stopped || !(shared.walk_ended && shared.written == shared.found);
    shared.room.notify_all();
    shared.work_ready.notify_all();
    hold.unlock();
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
    shared.window = kRecordsPerJob * jobs + kBatch;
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
