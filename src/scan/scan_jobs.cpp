#include "scan/scan_jobs.h"

#include <algorithm>

namespace vexa {

// What takes the time differs by tree: a tree of small files that are no
// images is open, read and close, done by the kernel; a tree of images is
// the signatures scored against each image's code, done by the processor.
// The second wants a worker a processor. The first wants the same once the
// opens do not contend: past the descriptor table, the runs of 6 to 15
// jobs on 15 processors took the same time within the noise, so a worker
// a processor loses nothing there. With the ordinary opens only (Windows,
// a kernel that refuses io_uring, a build without it) every open and close
// takes the table's one lock, and on the same machine the best run of the
// library and share folders had 4 to 8 jobs by the hour, 15 jobs taking
// 1.3 to 1.5 times as long: the default stops at the knee there, which
// costs a tree of images less than the lock costs a tree of small files.
// On 2 processors, 4 to 15 jobs took the same and 2 jobs 1.1 to 1.2 times
// as long, hence the fewest.
std::size_t DefaultJobs(std::size_t processors, bool past_table) {
    if (past_table && OpensPastTable(processors, processors)) return processors;
    return std::clamp(processors, kFewestDefaultJobs, kOrdinaryOpensKnee);
}

// More workers than processors do not run at once: on 2 processors the
// ordinary opens were the faster at every count of jobs.
bool OpensPastTable(std::size_t jobs, std::size_t processors) {
    return std::min(jobs, processors) > kOrdinaryOpensUpTo;
}

}  // namespace vexa
