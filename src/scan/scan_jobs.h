// How many files vexa-scan examines at once when --jobs does not say, and
// whether its workers open their files past the descriptor table.
#pragma once

#include <cstddef>

namespace vexa {

// Up to this many workers running at once open their files the ordinary
// way: so few hardly wait on the descriptor table's lock, and an ordinary
// open, read and close cost the processor less than a look at the path
// and a ring's submissions.
constexpr std::size_t kOrdinaryOpensUpTo = 4;

// The fewest jobs of the default: on few processors a worker often waits
// for the walk, and more workers keep the processors busy meanwhile.
constexpr std::size_t kFewestDefaultJobs = 4;

// With the ordinary opens only, workers past this many queue on the
// table's lock more than they add.
constexpr std::size_t kOrdinaryOpensKnee = 6;

// The threads that list folders ahead of the walk for `jobs` workers: one
// for four keeps the walk ahead of them on a tree of small folders; more
// only compete with the workers for the processors.
[[nodiscard]] inline std::size_t ListersFor(std::size_t jobs) { return jobs / 4 + 1; }

// The default jobs for `processors` processors to run on, `past_table`
// when the system lets workers open past the descriptor table.
[[nodiscard]] std::size_t DefaultJobs(std::size_t processors, bool past_table);

// Whether `jobs` workers on `processors` processors open their files past
// the table (where the system lets them).
[[nodiscard]] bool OpensPastTable(std::size_t jobs, std::size_t processors);

}  // namespace vexa
