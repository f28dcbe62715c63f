// The scanner's walk: the floor's walk of the paths, each file found made
// a job, each failure a job whose record says it, each entry left out a
// note; the jobs handed on to the ring in batches, in walk order.
#pragma once

#include <string>
#include <vector>

#include "companion/path_walk.h"
#include "scan/scan_batches.h"
#include "scan/scan_notes.h"

namespace vexa {

// What the run has done on the walk's thread after each batch is handed
// on (start workers as files are found; with none, examine the batch).
struct HandedOn {
    void (*call)(void* context) = nullptr;
    void* context = nullptr;
};

struct ScanWalk {
    const std::vector<std::string>* paths = nullptr;
    WalkRules rules;
    BatchRing* ring = nullptr;
    Notes* notes = nullptr;
    HandedOn handed_on;
    std::vector<Job> pending;  // the jobs not yet handed on
    bool unreadable = false;   // some path or folder could not be read
};

// Walks the paths into jobs, hands them all on and ends the walk in the
// ring, or stops once the run stopped.
void Walk(ScanWalk& walk);

}  // namespace vexa
