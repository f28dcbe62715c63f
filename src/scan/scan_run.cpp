// The run of a scan, from its parts: the walk hands batches of files on
// to the ring, the pool's workers examine them, the writer puts their
// records out in order, and the summary is printed from the parts' tallies
// added up. Each part uses only those below it: the walk and the pool the
// ring and the notes, the writer the ring, the notes and its tally. What
// the walk's thread does for the pool after each batch it hands on (start
// workers, or examine when there are none) is the run's, handed to the walk
// as a hook, so that the walk knows nothing of the pool.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "companion/exit_status.h"
#include "companion/shown_text.h"
#include "companion/tool_signatures.h"
#include "platform/platform.h"
#include "scan/scan_batches.h"
#include "scan/scan_jobs.h"
#include "scan/scan_notes.h"
#include "scan/scan_paths.h"
#include "scan/scan_pool.h"
#include "scan/scan_run.h"
#include "scan/scan_tally.h"
#include "scan/scan_walk.h"
#include "scan/scan_writer.h"

namespace vexa {
namespace {

// The parts of one run.
struct ScanParts {
    BatchRing ring;
    Notes notes;
    Pool pool;
    Writer writer;
    ScanWalk walk;
    // Nobody but the main thread: the walk examines and writes.
    bool alone = false;
};

// On the walk's thread, after each batch handed on: workers start as files
// are found. Without workers the walk's own thread examines; alone, it
// writes too, at once, in the walk's order.
void AfterHandingOn(void* context) {
    ScanParts& parts = *static_cast<ScanParts*>(context);
    if (!parts.alone) StartWorkers(parts.pool);
    if (!parts.pool.workers.empty()) return;
    (void)ExamineOwnBatch(parts.pool);
    if (parts.alone) (void)WriteSlot(parts.writer, SlotOf(parts.ring, parts.writer.written));
}

void RunWalk(void* walk) { Walk(*static_cast<ScanWalk*>(walk)); }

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

// How each job becomes a record.
RecordRules RulesOf(const ScanOptions& options, const ToolOutput& out, const SignatureText& signatures) {
    RecordRules rules;
    rules.signatures = &signatures;
    rules.format = options.format;
    rules.only = options.only;
    rules.fields.hash = options.hash;
    rules.fields.explain = options.explain;
    rules.fields.toolchain = options.toolchain;
    rules.extras.hash = options.hash;
    rules.extras.explain = options.explain;
    rules.extras.identify = true;
    rules.extras.toolchain = options.toolchain;
    // Links followed may lead to any file again; paths named inside others
    // were dropped, unless patterns choose the files (a path named may be
    // one the walk of its folder leaves out).
    rules.track_every_file = options.follow || (options.paths.size() > 1 &&
                                                (!options.include.empty() || !options.exclude.empty()));
    rules.output_known = out.capture == nullptr && IdentifyStandardOutput(rules.output);
    return rules;
}

// The scan of the options' paths, the lists read already.
int ScanPaths(const ScanOptions& options, ToolOutput& out) {
    const auto start = std::chrono::steady_clock::now();
    SignatureText signatures;
    if (!UseSignatures(options, out, signatures)) return kExitFailed;

    ScanParts parts;
    parts.notes.silent = options.quiet || options.no_notes;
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
    const std::size_t listers = std::min(ListersFor(jobs), slots > jobs + 1 ? slots - jobs - 1 : 0);
    // As many records in flight as kRecordsPerJob a job, a batch more.
    MakeRing(parts.ring, (kRecordsPerJob * jobs + kBatch) / kBatch);

    Pool& pool = parts.pool;
    pool.rules = RulesOf(options, out, signatures);
    pool.ring = &parts.ring;
    pool.notes = &parts.notes;
    pool.jobs_wanted = jobs;
    pool.past_table = OpensPastTable(jobs, ProcessorsToRunOn());

    Writer& writer = parts.writer;
    writer.out = &out;
    writer.ring = &parts.ring;
    writer.notes = &parts.notes;
    writer.only = options.only;
    writer.unordered = options.unordered;
    writer.progress = !options.quiet && StandardErrorIsTerminal();

    ScanWalk& walk = parts.walk;
    walk.paths = &options.paths;
    walk.rules.follow_links = options.follow;
    walk.rules.include = options.include;
    walk.rules.exclude = options.exclude;
    walk.rules.walk_folders_once = options.follow;
    walk.rules.listers = listers;
    walk.ring = &parts.ring;
    walk.notes = &parts.notes;
    walk.handed_on.call = AfterHandingOn;
    walk.handed_on.context = &parts;

    if (options.format == ScanFormat::Csv) WriteOut(out, CsvHeader(pool.rules.fields));
    PlatformThread walker;
    std::string reason;
    if (out.stopped) {
        // The header could not be written: nothing is examined.
    } else if (slots > 1 && StartThread(RunWalk, &walk, walker, reason)) {
        WriteRecords(writer);
        JoinThread(walker);
    } else {
        // No thread at all: the main thread walks, examines and writes.
        NoteLine(parts.notes,
                 slots > 1 ? "cannot start a thread (" + reason + "): the files are examined one by one"
                           : std::string("room for one open file only (the limit of open files): the "
                                         "files are examined one by one"));
        parts.alone = true;
        pool.no_more_workers = true;
        walk.rules.listers = 0;
        Walk(walk);
    }
    JoinWorkers(pool);
    const bool unreadable = walk.unreadable || pool.unreadable.load();
    const int status = FinishOut(out, unreadable ? kExitIncomplete : kExitDone);
    // The summary is printed from the writer's tally of the records and
    // the notes' of the entries left out, added up.
    Tally tally = writer.tally;
    AddTally(tally, parts.notes.skips);
    // A summary asked for is shown, --quiet or not.
    const bool summary =
        options.summary == SummaryRule::Always || (!options.quiet && StandardErrorIsTerminal());
    if (summary) {
        SummaryFacts facts;
        facts.every_verdict = options.only == kEveryVerdict;
        facts.cut_short = out.stopped;
        facts.write_failed = out.failed;
        facts.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        WriteStandardError(SummaryText(tally, facts));
    } else if (!options.quiet && !options.no_notes) {
        const std::string left_out = NotesLeftOutText(tally);
        if (!left_out.empty()) WriteStandardError(left_out);
    }
    // The status says that something could not be read, which --only left
    // out of the records: a note says what, unless the summary did.
    if (!summary && !options.quiet && UnreadOf(tally) > 0 && (options.only & kVerdictUnreadable) == 0)
        NoteLine(parts.notes, UnreadLeftOutText(tally));
    return status;
}

}  // namespace

int RunScan(const ScanOptions& options, ToolOutput& out) {
    ScanOptions run = options;
    if (!PathsToWalk(options, out, run.paths)) return kExitFailed;
    return ScanPaths(run, out);
}

}  // namespace vexa
