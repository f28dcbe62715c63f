#include "scan/scan_jobs.h"

#include <algorithm>

namespace vexa {

namespace {

// The most workers that leave a processor each to the walk and to its
// listers (the writer sleeps most of the run): the walk is the one thread
// every worker waits for, and a worker that takes its processor from it
// slows them all.
std::size_t JobsThatFit(std::size_t processors) {
    std::size_t jobs = 0;
    while (jobs + 1 + ListersFor(jobs + 1) + 1 <= processors) ++jobs;
    return jobs;
}

}  // namespace

// The default is measured, not guessed (the library and share folders of
// Debian, 162,000 files, and Wine's 1,448 PE modules; bench/run --trees):
// - On 15 processors, with the opens past the table, 11 jobs (the most
//   that fit beside the walk's threads) took the time of 8, the best, and
//   12 and 15 jobs took 1.07 and 1.13 times as long; on the PE modules,
//   where the time is the signatures scored against each image's code,
//   11 and 8 took the same too.
// - With the ordinary opens only (Windows, a kernel that refuses io_uring,
//   a build without it), every open and close takes the table's one lock:
//   on the same machine the best run of the library and share folders had
//   4 to 8 jobs by the hour and 15 jobs took 1.3 to 1.5 times as long, so
//   the default stops at the knee.
// - On 2 processors, 4 to 15 jobs took the same and 2 jobs 1.1 to 1.2
//   times as long, hence the fewest.
std::size_t DefaultJobs(std::size_t processors, bool past_table) {
    const std::size_t jobs = std::max(JobsThatFit(processors), kFewestDefaultJobs);
    return past_table && OpensPastTable(jobs, processors) ? jobs : std::min(jobs, kOrdinaryOpensKnee);
}

// More workers than processors do not run at once: on 2 processors the
// ordinary opens were the faster at every count of jobs.
bool OpensPastTable(std::size_t jobs, std::size_t processors) {
    return std::min(jobs, processors) > kOrdinaryOpensUpTo;
}

}  // namespace vexa
