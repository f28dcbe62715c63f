// The scanner's writer: puts the records of the batches done out through
// the one output and frees their slots, in their numbering (with
// --unordered, the records of a batch done early leave at once, but for
// those of files that another name may reach: the first name in walk order
// is written, as in order). It keeps which files came already, and the
// tally of the records it took.
#pragma once

#include <cstdint>
#include <set>
#include <utility>

#include "companion/tool_output.h"
#include "scan/scan.h"
#include "scan/scan_batches.h"
#include "scan/scan_notes.h"
#include "scan/scan_tally.h"

namespace vexa {

struct Writer {
    ToolOutput* out = nullptr;
    BatchRing* ring = nullptr;
    Notes* notes = nullptr;                                  // for the progress line
    unsigned only = kEveryVerdict;                           // the verdicts whose records are written
    bool unordered = false;                                  // records may leave ahead of their batch's turn
    bool progress = false;                                   // a progress line is shown while the run goes on
    std::uint64_t written = 0;                               // batches written
    std::uint64_t files_written = 0;                         // their files, for the progress line
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen;  // files that may come again
    Tally tally;                                             // the records taken
};

// Writes every slot that is done, as far as it can now; unordered, it puts
// out ahead of their turn the records of slots done early whose files
// cannot be reached again. False once the output stopped.
bool WriteDoneSlots(Writer& writer);
// Puts out the records of `slot`, the one whose turn it is, and frees it.
// False once the output stopped.
bool WriteSlot(Writer& writer, Slot& slot);
// Writes the records as they come until all are written or the output
// stops, which stops the whole run; draws the progress line meanwhile.
void WriteRecords(Writer& writer);

}  // namespace vexa
