// The exit statuses of the companion programs, the same for the three.
#pragma once

namespace vexa {

// The run did all it was asked, and every input was read.
constexpr int kExitDone = 0;
// The run finished, but what it was given holds a fault it reports: a file
// or folder that could not be read, an error in a checked file, no line
// made from the samples.
constexpr int kExitIncomplete = 1;
// The run could not do its work: bad usage, a file it needs that cannot be
// read, or output that could not be written.
constexpr int kExitFailed = 2;

}  // namespace vexa
