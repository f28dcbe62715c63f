/*
 * Turns the events of a path walk into jobs and passes them to the batch ring. Files and failures
 * share one pending list, so they keep their walk order, while entries left out go to the notes. A
 * full batch, the start of a folder and the end of the walk each flush that list. The callbacks
 * return false to report that the run stopped.
 */
#include "scan/scan_walk.h"

#include <utility>

#include "image/examine.h"
#include "scan/scan.h"

namespace vexa {
namespace {

// Hands the pending jobs on once there is a free slot for them. False once
// the run stopped.
bool FlushPending(ScanWalk& walk) {
    // With nothing pending, no slot is waited for and the handed_on callback is not run.
    if (walk.pending.empty()) return !walk.ring->stopped.load();
    if (!HandOn(*walk.ring, walk.pending)) return false;
    if (walk.handed_on.call != nullptr) walk.handed_on.call(walk.handed_on.context);
    return !walk.ring->stopped.load();
}

bool Queue(ScanWalk& walk, Job job) {
    walk.pending.push_back(std::move(job));
    // Below kBatch this returns true without looking at the stop flag, so a stop is noticed at the
    // next flush.
    return walk.pending.size() < kBatch || FlushPending(walk);
}

bool QueueFailure(ScanWalk& walk, const std::string& path, const char* status, const std::string& reason) {
    // Set when the event arrives, so it holds even if the job is never handed on.
    walk.unreadable = true;
    Job job;
    job.path = path;
    job.failed = true;
    job.status = status;
    job.reason = reason;
    return Queue(walk, std::move(job));
}

bool Visit(void* context, const WalkEvent& event) {
    ScanWalk& walk = *static_cast<ScanWalk*>(context);
    const std::string& path = *event.path;
    switch (event.kind) {
        case WalkEventKind::File: {
            Job job;
            job.path = path;
            job.follow = event.follow;
            job.named = event.named;
            return Queue(walk, std::move(job));
        }
        case WalkEventKind::NotFound:
            return QueueFailure(walk, path, ExamineFailureText(ExamineFailure::FileNotFound), event.reason);
        case WalkEventKind::FileUnreadable:
            return QueueFailure(walk, path, kStatusFileUnreadable, event.reason);
        case WalkEventKind::FolderUnreadable:
            return QueueFailure(walk, path, kStatusFolderUnreadable, event.reason);
        // A skipped entry is noted with its path, while excluded and repeated ones are only
        // counted; none becomes a job.
        case WalkEventKind::Skipped: Note(*walk.notes, path, *event.skip); return true;
        case WalkEventKind::Excluded:
        case WalkEventKind::Repeated: CountSkip(*walk.notes, *event.skip); return true;
        case WalkEventKind::FolderStart:
            // What was found so far goes on before the walk waits for a
            // folder, which may be slow to list.
            return FlushPending(walk);
    }
    return true;
}

}  // namespace

void Walk(ScanWalk& walk) {
    WalkPaths(*walk.paths, walk.rules, Visit, &walk);
    FlushPending(walk);
    // This must follow the last flush: the writer is finished once the walk has ended and its
    // written count equals the handed count, so ending first could leave the last batch unwritten.
    EndWalk(*walk.ring);
}

}  // namespace vexa
