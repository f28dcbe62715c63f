// The scanner's sayer: its notes on standard error and the progress line
// they share it with, the line cleared before a note, and the count of the
// entries the notes are about. Any thread may note.
#pragma once

#include <mutex>
#include <string>

#include "companion/path_walk.h"
#include "scan/scan_tally.h"

namespace vexa {

struct Notes {
    bool silent = false;  // --quiet or --no-notes: no note is shown, each is still counted
    std::mutex lock;      // taken for every line said and every count
    bool progress_shown = false;
    Tally skips;  // the entries left out, by reason
};

// A note on standard error, the progress line cleared first.
void NoteLine(Notes& notes, const std::string& text);
// A note that `path` was left out for `why`, counted by its kind: past the
// first few of a kind only counted.
void Note(Notes& notes, const std::string& path, const SkipReason& why);
// Counts an entry left out without a note (excluded by a pattern).
void CountSkip(Notes& notes, const SkipReason& why);

// Draws the progress line `line` (which clears the one before it).
void ShowProgress(Notes& notes, const std::string& line);
// Clears the progress line, if one is shown.
void ClearProgress(Notes& notes);

}  // namespace vexa
