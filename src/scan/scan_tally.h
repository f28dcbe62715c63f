// What a scan counts for its summary, as a value: the records the writer
// took, by verdict, and the entries left out, by reason. Each part that
// counts keeps a tally of its own; the run adds them up at its end and
// prints the summary from the sum.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "companion/path_walk.h"

namespace vexa {

// Notes of one kind shown before the rest of that kind are only counted.
constexpr std::uint64_t kNotesShownOfAKind = 5;

// Entries left out for one reason: how many, what the summary calls them,
// and whether they are notes (shown one by one, the first few).
struct SkipCount {
    std::uint64_t count = 0;
    const char* many = "";
    const char* one = "";
    bool noted = false;
};

struct Tally {
    std::uint64_t by_verdict[4] = {};  // of files: named, unknown, not PE, unreadable
    std::uint64_t folders_unreadable = 0;
    std::uint64_t written = 0;
    std::uint64_t again = 0;                   // files reached a second time, left out
    std::map<std::string, SkipCount> skipped;  // by the note's text
};

// Counts a record taken: a folder that could not be read, or a file of its
// verdict (one of VerdictBit); `written` when --only let it out.
void TallyRecord(Tally& tally, unsigned verdict, bool folder, bool written);
// Counts a file reached a second time, whose record was left out.
void TallyAgain(Tally& tally);
// Counts an entry left out for `why`, a note when `noted`. Gives how many
// of that kind there are now.
std::uint64_t TallySkip(Tally& tally, const SkipReason& why, bool noted);
// Adds `more` to `tally`.
void AddTally(Tally& tally, const Tally& more);

// The files counted, of every verdict.
std::uint64_t FilesOf(const Tally& tally);
// The files and folders that could not be read.
std::uint64_t UnreadOf(const Tally& tally);

// What the summary says besides the counts.
struct SummaryFacts {
    bool every_verdict = true;  // --only left no verdict out: no count of those written
    bool cut_short = false;     // the output stopped before every record was written
    bool write_failed = false;  // ... because a write failed, not because its reader went away
    double seconds = 0;         // the time the run took
};

// The summary line, with its LF: the files by verdict, the entries skipped
// by reason, the time taken.
std::string SummaryText(const Tally& tally, const SummaryFacts& facts);
// Without the summary: a line for each kind of note past the few shown
// one by one, with its LF; empty when there is none.
std::string NotesLeftOutText(const Tally& tally);
// The note that --only left out the records of what could not be read.
std::string UnreadLeftOutText(const Tally& tally);

}  // namespace vexa
