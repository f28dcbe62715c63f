// The run of vexa-scan. One thread walks the paths in sorted order and
// numbers the files it finds; the workers examine them; the main thread
// writes the records, in that numbering unless --unordered. The walk waits
// while too many records are in flight, so memory follows the jobs, not
// the size of the tree.
#include "scan/scan_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace vexa {
namespace {

constexpr const char* kSignatureFileName = "VEXA.SIG";
// Records in flight per job: enough that no worker waits for the walk or
// for a slow file ahead of it, few enough that memory stays small.
constexpr std::uint64_t kRecordsPerJob = 64;
// Files handed on under one lock: the walk queues them, a worker takes
// them, in batches of up to this many, so that the threads meet rarely.
constexpr std::size_t kBatch = 32;
// Output leaves in blocks of about this size.
constexpr std::size_t kWriteBlock = 65536;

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
    std::size_t workers = 1;
    std::vector<Job> pending;  // the walk's jobs not yet queued
};

void Note(Shared& shared, const std::string& path, const char* what) {
    if (shared.options->quiet) return;
    std::string line;
    AppendTextField(line, path);
    const std::lock_guard<std::mutex> hold(shared.error_lock);
    // A progress line is cleared first; the next update draws it again.
    WriteStandardError(std::string(shared.progress_shown ? "\r\x1b[K" : "") + "vexa-scan: " + line + ": " +
                       what + "\n");
    shared.progress_shown = false;
}

// Hands the walk's pending jobs to the workers once there is room for them.
// False once the run stopped.
bool FlushPending(Shared& shared) {
    if (shared.pending.empty()) return !shared.stopped;
    std::unique_lock<std::mutex> hold(shared.lock);
    const std::uint64_t count = shared.pending.size();
    shared.room.wait(
        hold, [&] { return shared.stopped || shared.found - shared.written + count <= shared.window; });
    if (shared.stopped) return false;
    for (Job& job : shared.pending) {
        job.number = shared.found++;
        shared.jobs.push_back(std::move(job));
    }
    shared.pending.clear();
    shared.work_ready.notify_all();
    return true;
}

// Queues a job; the walk's jobs leave in batches.
bool Queue(Shared& shared, Job job) {
    shared.pending.push_back(std::move(job));
    return shared.pending.size() < kBatch || FlushPending(shared);
}

bool QueueFile(Shared& shared, const std::string& path, bool follow) {
    Job job;
    job.path = path;
    job.follow = follow;
    return Queue(shared, std::move(job));
}

bool QueueFailure(Shared& shared, const std::string& path, const char* status, const std::string& reason) {
    Job job;
    job.path = path;
    job.failed = true;
    job.status = status;
    job.reason = reason;
    return Queue(shared, std::move(job));
}

const char* SkipNote(EntryKind kind) {
    switch (kind) {
        case EntryKind::Fifo: return "skipped, a FIFO";
        case EntryKind::Device: return "skipped, a device";
        case EntryKind::Socket: return "skipped, a socket";
        case EntryKind::Link: return "skipped, a symbolic link (--follow follows links)";
        case EntryKind::File:
        case EntryKind::Directory:
        case EntryKind::Other: break;
    }
    return "skipped, not a regular file";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // "/" on every platform, so that one tree gives the same paths on each;
    // Windows takes it as a separator too.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
    return folder + "/" + name;
}

struct FolderIdentity {
    std::uint64_t device;
    std::uint64_t inode;
};

bool WalkFolder(Shared& shared, const std::string& path, std::vector<FolderIdentity>& ancestors);

// One entry of a folder, or one path of the command line (`given`): those
// are followed when they are links, as a user who names a link means its
// target.
bool WalkEntry(Shared& shared, const std::string& path, EntryKind kind, bool given,
               std::vector<FolderIdentity>& ancestors) {
    const bool follow = shared.options->follow || given;
    PathInfo info;
    info.kind = kind;
    if (kind == EntryKind::Link && follow) {
        std::string reason;
        if (!InspectPath(path, true, info, reason)) {
            shared.unreadable = true;
            return QueueFailure(shared, path, kStatusFileUnreadable, reason);
        }
    }
    switch (info.kind) {
        case EntryKind::File: return QueueFile(shared, path, follow);
        case EntryKind::Directory: {
            if (shared.options->follow) {
                // Only a followed link can lead back into a folder being
                // walked; such a folder is walked once.
                std::string reason;
                if (kind != EntryKind::Link && !InspectPath(path, false, info, reason)) {
                    shared.unreadable = true;
                    return QueueFailure(shared, path, kStatusFolderUnreadable, reason);
                }
                for (const FolderIdentity& folder : ancestors) {
                    if (folder.device == info.device && folder.inode == info.inode) {
                        Note(shared, path, "skipped, a symbolic link loop");
                        return true;
                    }
                }
            }
            ancestors.push_back(FolderIdentity{info.device, info.inode});
            const bool going = WalkFolder(shared, path, ancestors);
            ancestors.pop_back();
            return going;
        }
        case EntryKind::Link:
        case EntryKind::Fifo:
        case EntryKind::Device:
        case EntryKind::Socket:
        case EntryKind::Other: Note(shared, path, SkipNote(info.kind)); return true;
    }
    return true;
}

bool WalkFolder(Shared& shared, const std::string& path, std::vector<FolderIdentity>& ancestors) {
    // What was found so far goes to the workers before a folder, which may
    // be slow to list, is read.
    if (!FlushPending(shared)) return false;
    std::vector<DirectoryEntry> entries;
    std::string reason;
    if (!ListFolder(path, entries, reason)) {
        shared.unreadable = true;
        return QueueFailure(shared, path, kStatusFolderUnreadable, reason);
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    for (const DirectoryEntry& entry : entries) {
        if (!WalkEntry(shared, JoinPath(path, entry.name), entry.kind, false, ancestors)) return false;
    }
    return true;
}

void Walk(Shared& shared) {
    std::vector<std::string> paths = shared.options->paths;
    std::sort(paths.begin(), paths.end());
    std::vector<FolderIdentity> ancestors;
    for (const std::string& path : paths) {
        PathInfo info;
        std::string reason;
        bool going = true;
        if (!InspectPath(path, true, info, reason)) {
            shared.unreadable = true;
            going = QueueFailure(shared, path, kStatusNotFound, reason);
        } else {
            going = WalkEntry(shared, path, info.kind, true, ancestors);
        }
        if (!going) break;
    }
    FlushPending(shared);
    const std::lock_guard<std::mutex> hold(shared.lock);
    shared.walk_ended = true;
    shared.work_ready.notify_all();
    shared.record_ready.notify_all();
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
            std::size_t take = shared.jobs.size() / shared.workers;
            take = take < 1 ? 1 : take > kBatch ? kBatch : take;
            batch.clear();
            for (std::size_t k = 0; k < take; ++k) {
                batch.push_back(std::move(shared.jobs.front()));
                shared.jobs.pop_front();
            }
        }
        for (const Job& job : batch) {
            if (job.failed) {
                FailureRecord(job.path, job.status, job.reason, record);
            } else {
                ScanImage(job.path, job.follow, *shared.signatures, record);
                if (!record.opened) unreadable = true;
            }
            std::string text;
            AppendRecord(text, record, shared.options->format);
            done.emplace_back(job.number, std::move(text));
        }
    }
}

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

// Writes the records as they come, in number order unless unordered, until
// all are written or the output is closed, which stops the whole run.
void WriteRecords(Shared& shared) {
    const bool progress = !shared.options->quiet && StandardErrorIsTerminal();
    const auto start = std::chrono::steady_clock::now();
    auto last_progress = start;
    std::string block;
    std::unique_lock<std::mutex> hold(shared.lock);
    for (;;) {
        const auto ready = [&] {
            if (shared.done.empty()) return false;
            return shared.options->unordered || shared.done.begin()->first == shared.written;
        };
        const bool all_written = shared.walk_ended && shared.written == shared.found;
        if (!ready()) {
            if (!block.empty()) {
                // Nothing more is ready: what is held leaves now.
                hold.unlock();
                const bool wrote = WriteStandardOutput(block.data(), block.size());
                block.clear();
                hold.lock();
                if (!wrote) break;
            }
            if (all_written) break;
            shared.record_ready.wait_for(hold, std::chrono::milliseconds(200), [&] {
                return ready() || (shared.walk_ended && shared.written == shared.found);
            });
        } else {
            const auto first = shared.done.begin();
            block += first->second;
            shared.done.erase(first);
            ++shared.written;
            if (shared.found - shared.written + kBatch <= shared.window) shared.room.notify_one();
            if (block.size() >= kWriteBlock) {
                hold.unlock();
                const bool wrote = WriteStandardOutput(block.data(), block.size());
                block.clear();
                hold.lock();
                if (!wrote) break;
            }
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

bool ParseCount(const std::string& text, std::size_t& count) {
    if (text.empty() || text.size() > 6) return false;
    std::size_t value = 0;
    for (const char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + static_cast<std::size_t>(ch - '0');
    }
    if (value == 0) return false;
    count = value;
    return true;
}

}  // namespace

OptionsOutcome ParseScanOptions(const std::vector<std::string>& args, ScanOptions& options,
                                std::string& error) {
    bool formats_given = false;
    bool options_end = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options_end || arg.empty() || arg[0] != '-' || arg == "-") {
            options.paths.push_back(arg);
            continue;
        }
        // "--name=value" or "--name value".
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const bool takes_value = name == "--signatures" || name == "--jobs";
        std::string value;
        if (takes_value) {
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < args.size()) {
                value = args[++i];
            } else {
                error = name + " needs a value";
                return OptionsOutcome::Usage;
            }
        } else if (equals != std::string::npos) {
            error = "unknown option " + arg;
            return OptionsOutcome::Usage;
        }
        if (name == "--") {
            options_end = true;
        } else if (name == "--help" || name == "-h") {
            return OptionsOutcome::Help;
        } else if (name == "--version") {
            return OptionsOutcome::Version;
        } else if (name == "--json" || name == "--csv") {
            if (formats_given) {
                error = "--json and --csv exclude each other";
                return OptionsOutcome::Usage;
            }
            formats_given = true;
            options.format = name == "--json" ? ScanFormat::Json : ScanFormat::Csv;
        } else if (name == "--signatures") {
            if (value.empty()) {
                error = "--signatures needs a file name";
                return OptionsOutcome::Usage;
            }
            options.signatures = value;
        } else if (name == "--jobs") {
            if (!ParseCount(value, options.jobs)) {
                error = "--jobs needs a number from 1 to 999999";
                return OptionsOutcome::Usage;
            }
        } else if (name == "--unordered") {
            options.unordered = true;
        } else if (name == "--follow") {
            options.follow = true;
        } else if (name == "--quiet" || name == "-q") {
            options.quiet = true;
        } else {
            error = "unknown option " + arg;
            return OptionsOutcome::Usage;
        }
    }
    if (options.paths.empty()) {
        error = "no PATH given";
        return OptionsOutcome::Usage;
    }
    return OptionsOutcome::Run;
}

std::string DefaultSignatureFile() {
    // The report's own test: a plain file of that name here.
    if (FileExists(kSignatureFileName)) return kSignatureFileName;
    return InstalledDataFile(kSignatureFileName);
}

int RunScan(const ScanOptions& options) {
    SignatureText signatures;
    if (!options.signatures.empty()) {
        if (!LoadSignatureText(options.signatures, signatures)) {
            std::string name;
            AppendTextField(name, options.signatures);
            WriteStandardError("vexa-scan: cannot read the signature file " + name + "\n");
            return 2;
        }
    } else {
        const std::string name = DefaultSignatureFile();
        if ((name.empty() || !LoadSignatureText(name, signatures)) && !options.quiet) {
            WriteStandardError(
                "vexa-scan: no signature file (VEXA.SIG here or installed): every name is Unknow!\n");
        }
    }

    Shared shared;
    shared.options = &options;
    shared.signatures = &signatures;
    std::size_t jobs = options.jobs;
    if (jobs == 0) jobs = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    shared.window = kRecordsPerJob * jobs + kBatch;
    shared.workers = jobs;

    if (options.format == ScanFormat::Csv) {
        const std::string header = CsvHeader();
        if (!WriteStandardOutput(header.data(), header.size())) return 0;
    }
    std::vector<std::thread> workers;
    workers.reserve(jobs);
    for (std::size_t k = 0; k < jobs; ++k) workers.emplace_back(Work, std::ref(shared));
    std::thread walker(Walk, std::ref(shared));
    WriteRecords(shared);
    walker.join();
    for (std::thread& worker : workers) worker.join();
    return shared.unreadable ? 1 : 0;
}

}  // namespace vexa
