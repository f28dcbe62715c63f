/*
 * Keeps the counts of a scan and words them for the user. TallyRecord, TallyAgain and TallySkip
 * each add one event to a tally, and AddTally merges a tally into another, so that parts can count
 * apart and be summed at the end. The text functions only read a tally and return strings;
 * printing is the caller's. Nothing here locks, so a tally shared between threads needs its
 * caller's lock.
 */
#include "scan/scan_tally.h"

#include <cstdio>

namespace vexa {
namespace {

std::string Count(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

void TallyRecord(Tally& tally, unsigned verdict, bool folder, bool written) {
    if (folder) {
        ++tally.folders_unreadable;
    } else {
        // A verdict is a single bit and its position is the index: 4 is 1u << 2 and counts in
        // by_verdict[2]. A folder skips this, so it never enters the number of files.
        for (unsigned k = 0; k < 4; ++k) {
            if (verdict == 1u << k) ++tally.by_verdict[k];
        }
    }
    if (written) ++tally.written;
}

void TallyAgain(Tally& tally) { ++tally.again; }

std::uint64_t TallySkip(Tally& tally, const SkipReason& why, bool noted) {
    SkipCount& kind = tally.skipped[why.note];
    // Only the pointers are kept, so the texts must outlive the tally and every tally it is added
    // to.
    kind.many = why.many;
    kind.one = why.one;
    // Set but never cleared: one noted entry marks the whole kind.
    if (noted) kind.noted = true;
    // The count includes this entry, so the first of a kind gives 1.
    return ++kind.count;
}

void AddTally(Tally& tally, const Tally& more) {
    for (unsigned k = 0; k < 4; ++k) tally.by_verdict[k] += more.by_verdict[k];
    tally.folders_unreadable += more.folders_unreadable;
    tally.written += more.written;
    tally.again += more.again;
    for (const auto& kind : more.skipped) {
        // A kind that `tally` lacks is created here with a count of zero, then filled.
        SkipCount& into = tally.skipped[kind.first];
        into.count += kind.second.count;
        into.many = kind.second.many;
        into.one = kind.second.one;
        into.noted = into.noted || kind.second.noted;
    }
}

std::uint64_t FilesOf(const Tally& tally) {
    std::uint64_t files = 0;
    for (const std::uint64_t count : tally.by_verdict) files += count;
    return files;
}

std::uint64_t UnreadOf(const Tally& tally) { return tally.by_verdict[3] + tally.folders_unreadable; }

std::string SummaryText(const Tally& tally, const SummaryFacts& facts) {
    const std::uint64_t files = FilesOf(tally);
    std::string line = "vexa-scan: " + Count(files, "file", "files") + ": " +
                       std::to_string(tally.by_verdict[0]) + " named, " +
                       std::to_string(tally.by_verdict[1]) + " unknown, " +
                       Count(tally.by_verdict[2], "not a PE image", "not PE images") + ", " +
                       std::to_string(tally.by_verdict[3]) + " unreadable";
    if (tally.folders_unreadable > 0)
        line += "; " + Count(tally.folders_unreadable, "folder", "folders") + " unreadable";
    if (!facts.every_verdict) line += "; " + std::to_string(tally.written) + " written";
    // Files reached again count as skipped too: 3 entries of one kind and 2 reached again give "5
    // skipped (", and the parts in the brackets add up to that 5.
    std::uint64_t skipped = tally.again;
    for (const auto& kind : tally.skipped) skipped += kind.second.count;
    if (skipped > 0) {
        line += "; " + std::to_string(skipped) + " skipped (";
        bool first = true;
        for (const auto& kind : tally.skipped) {
            line += (first ? "" : ", ") + Count(kind.second.count, kind.second.one, kind.second.many);
            first = false;
        }
        if (tally.again > 0)
            line += std::string(first ? "" : ", ") + std::to_string(tally.again) + " reached again";
        line += ")";
    }
    // The output stopped before every record was written (a reader such as
    // head went away, or a write failed): the counts are of a part only.
    if (facts.cut_short) {
        line += facts.write_failed ? "; cut short: the output could not be written"
                                   : "; cut short: the reader of the output went away";
    }
    // snprintf cuts the text to fit the buffer, and a run of zero seconds shows a rate of 0
    // instead of dividing by it. 300 files in 1.5 s give "; 1.50 s, 200 files/s".
    char rate[64];
    std::snprintf(rate, sizeof rate, "; %.2f s, %.0f files/s", facts.seconds,
                  facts.seconds > 0 ? static_cast<double>(files) / facts.seconds : 0.0);
    return line + rate + "\n";
}

std::string NotesLeftOutText(const Tally& tally) {
    std::string text;
    for (const auto& kind : tally.skipped) {
        // Kinds merely counted were never shown, so they get no line. With 5 shown, a count of 5
        // gives nothing and a count of 8 gives "3 more entries".
        if (!kind.second.noted || kind.second.count <= kNotesShownOfAKind) continue;
        text += "vexa-scan: " + std::to_string(kind.second.count - kNotesShownOfAKind) + " more entries " +
                kind.first + ", not shown one by one\n";
    }
    return text;
}

// Both counts are worded even when one is zero, as in "1 file and 0 folders"; the caller asks only
// when UnreadOf is above zero.
std::string UnreadLeftOutText(const Tally& tally) {
    return Count(tally.by_verdict[3], "file", "files") + " and " +
           Count(tally.folders_unreadable, "folder", "folders") +
           " could not be read; --only leaves their records out";
}

}  // namespace vexa
