// The scanner's walk: the floor's walk of the paths, each file found made a
// job, each failure a record, each entry skipped a note.
#include "companion/tool_files.h"
#include "scan/scan_pool.h"

namespace vexa {
namespace {

bool Queue(Shared& shared, Job job) {
    shared.pending.push_back(std::move(job));
    return shared.pending.size() < kBatch || FlushPending(shared);
}

bool QueueFailure(Shared& shared, const std::string& path, const char* status, const std::string& reason) {
    shared.unreadable = true;
    Job job;
    job.path = path;
    job.failed = true;
    job.status = status;
    job.reason = reason;
    return Queue(shared, std::move(job));
}

bool Visit(void* context, const WalkEvent& event) {
    Shared& shared = *static_cast<Shared*>(context);
    const std::string& path = *event.path;
    switch (event.kind) {
        case WalkEventKind::File: {
            Job job;
            job.path = path;
            job.follow = event.follow;
            job.named = event.named;
            return Queue(shared, std::move(job));
        }
        case WalkEventKind::NotFound:
            return QueueFailure(shared, path, ExamineFailureText(ExamineFailure::FileNotFound), event.reason);
        case WalkEventKind::FileUnreadable:
            return QueueFailure(shared, path, kStatusFileUnreadable, event.reason);
        case WalkEventKind::FolderUnreadable:
            return QueueFailure(shared, path, kStatusFolderUnreadable, event.reason);
        case WalkEventKind::Skipped: Note(shared, path, event.note); return true;
        case WalkEventKind::Excluded: CountSkip(shared, "excluded by a pattern"); return true;
        case WalkEventKind::Repeated: CountSkip(shared, event.note); return true;
        case WalkEventKind::FolderStart:
            // What was found so far goes on before the walk waits for a
            // folder, which may be slow to list.
            return FlushPending(shared);
    }
    return true;
}

}  // namespace

void Walk(Shared& shared) {
    WalkRules rules;
    rules.follow_links = shared.options->follow;
    rules.include = shared.options->include;
    rules.exclude = shared.options->exclude;
    rules.walk_folders_once = shared.options->follow;
    // A lister for four workers keeps the walk ahead of them on a tree of
    // small folders; more only compete with the workers for the cores.
    rules.listers = shared.jobs_wanted / 4 + 1;
    WalkPaths(shared.options->paths, rules, Visit, &shared);
    FlushPending(shared);
    shared.walk_ended.store(true);
    WakeEnded(shared);
}

}  // namespace vexa
