// The scanner's tally as a value: records and skips counted, tallies added
// up, and the summary and the notes' counts printed from the sum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan/scan.h"
#include "scan/scan_tally.h"

namespace vexa_test {
namespace {

// Builds small lists of counted things, feeds them to a tally one at a time and compares the
// printed texts with exact strings. Cases() holds the table that two tests share: one counts each
// list in a single tally, the other cuts it at each position, counts the halves apart and adds
// them up. Add() is the one step from table entry to tally call for both, so they count alike. The
// last two tests call the tally functions directly, for the count a skip returns and for the note
// on unread records left out.
constexpr vexa::SkipReason kSpecial{"skipped, not a regular file", "special files", "special file"};
// The first string is the key the tally files a skip under; the other two are the plural and
// singular that the summary picks by count, as in "7 special files" and "1 excluded entry".
constexpr vexa::SkipReason kExcluded{"excluded by a pattern", "excluded entries", "excluded entry"};

// One thing counted: a record taken (of its verdict, or a folder), a file
// reached again, or an entry left out.
enum class Kind { Record, Folder, Again, Skip };
struct Counted {
    Kind kind = Kind::Record;
    unsigned verdict = 0;  // for Record
    bool written = true;   // for Record and Folder
    // Set for Skip and null for the other kinds; Add() dereferences it in the Skip branch alone.
    const vexa::SkipReason* why = nullptr;
    bool noted = false;  // for Skip
};

Counted Record(unsigned verdict, bool written = true) {
    return {Kind::Record, verdict, written, nullptr, false};
}
// A folder carries the unreadable verdict, so it raises the unread count but not the file count.
Counted Folder() { return {Kind::Folder, vexa::kVerdictUnreadable, true, nullptr, false}; }
Counted Again() { return {Kind::Again, 0, false, nullptr, false}; }
// Keeps the address of the reason, so pass a constant that outlives the table; a temporary would
// leave the pointer dangling.
Counted Skip(const vexa::SkipReason& why, bool noted) { return {Kind::Skip, 0, false, &why, noted}; }

// Record and Folder differ in the third argument, which marks a folder. The count TallySkip
// returns is dropped here because a test of its own checks it.
void Add(vexa::Tally& tally, const Counted& counted) {
    switch (counted.kind) {
        case Kind::Record: vexa::TallyRecord(tally, counted.verdict, false, counted.written); break;
        case Kind::Folder: vexa::TallyRecord(tally, counted.verdict, true, counted.written); break;
        case Kind::Again: vexa::TallyAgain(tally); break;
        case Kind::Skip: (void)vexa::TallySkip(tally, *counted.why, counted.noted); break;
    }
}

std::vector<Counted> Times(std::size_t n, const Counted& counted) { return std::vector<Counted>(n, counted); }

// Keeps the parts in order, which fixes what lies on each side of a split.
std::vector<Counted> Joined(std::vector<std::vector<Counted>> parts) {
    std::vector<Counted> all;
    for (const std::vector<Counted>& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct TallyCase {
    const char* name;
    std::vector<Counted> counted;
    vexa::SummaryFacts facts;
    std::uint64_t files;
    // Unreadable files and folders together: one of each gives 2, while the file count leaves the
    // folder out.
    std::uint64_t unread;
    const char* summary;
    const char* notes_left_out;
};

std::vector<TallyCase> Cases() {
    using vexa::kVerdictNamed;
    using vexa::kVerdictNotPe;
    using vexa::kVerdictUnknown;
    using vexa::kVerdictUnreadable;
    // With the first flag false the summary adds how many records were written, here 1 of 3.
    vexa::SummaryFacts only{false, false, false, 1.5};
    vexa::SummaryFacts gone{true, true, false, 0.25};
    // The second and third flags are both set: the failed write is the reason printed, not the
    // reader that went away.
    vexa::SummaryFacts failed{true, true, true, 4};
    // In the skips case 7 special, 1 excluded and 2 reached again make 10 skipped, and the 2
    // folders stay outside that sum. Five notes of a kind are shown, so 7 noted leave 2 more; the
    // 6 excluded entries were not noted and leave no such line. The rate is files over seconds: 3
    // in 0.25 s gives 12.
    return {
        {"nothing",
         {},
         {},
         0,
         0,
         "vexa-scan: 0 files: 0 named, 0 unknown, 0 not PE images, 0 unreadable; 0.00 s, 0 files/s\n",
         ""},
        {"one of each verdict and a folder",
         {Record(kVerdictNamed), Record(kVerdictUnknown), Record(kVerdictNotPe), Record(kVerdictUnreadable),
          Folder()},
         {true, false, false, 2},
         4,
         2,
         "vexa-scan: 4 files: 1 named, 1 unknown, 1 not a PE image, 1 unreadable; 1 folder unreadable; 2.00 "
         "s, "
         "2 files/s\n",
         ""},
        {"--only counts those written",
         {Record(kVerdictNamed), Record(kVerdictUnknown, false), Record(kVerdictUnknown, false)},
         only,
         3,
         0,
         "vexa-scan: 3 files: 1 named, 2 unknown, 0 not PE images, 0 unreadable; 1 written; 1.50 s, 2 "
         "files/s\n",
         ""},
        {"skips by reason, the notes past the few shown counted",
         Joined({Times(7, Skip(kSpecial, true)),
                 {Skip(kExcluded, false), Again(), Again()},
                 Times(2, Folder())}),
         {true, false, false, 1},
         0,
         2,
         "vexa-scan: 0 files: 0 named, 0 unknown, 0 not PE images, 0 unreadable; 2 folders unreadable; 10 "
         "skipped (1 excluded entry, 7 special files, 2 reached again); 1.00 s, 0 files/s\n",
         "vexa-scan: 2 more entries skipped, not a regular file, not shown one by one\n"},
        {"files reached again only, and patterns past the few never noted",
         Joined({{Record(kVerdictNamed), Again()}, Times(6, Skip(kExcluded, false))}),
         {true, false, false, 1},
         1,
         0,
         "vexa-scan: 1 file: 1 named, 0 unknown, 0 not PE images, 0 unreadable; 7 skipped (6 excluded "
         "entries, "
         "1 reached again); 1.00 s, 1 files/s\n",
         ""},
        {"a reader that went away", Times(3, Record(kVerdictNotPe)), gone, 3, 0,
         "vexa-scan: 3 files: 0 named, 0 unknown, 3 not PE images, 0 unreadable; cut short: the reader of "
         "the "
         "output went away; 0.25 s, 12 files/s\n",
         ""},
        {"a write that failed",
         {Record(kVerdictUnreadable)},
         failed,
         1,
         1,
         "vexa-scan: 1 file: 0 named, 0 unknown, 0 not PE images, 1 unreadable; cut short: the output could "
         "not "
         "be written; 4.00 s, 0 files/s\n",
         ""},
    };
}

TEST(ScanTallyTest, CountsAndPrintsTheSummaryOfWhatWasCounted) {
    for (const TallyCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        vexa::Tally tally;
        for (const Counted& counted : c.counted) Add(tally, counted);
        EXPECT_EQ(vexa::FilesOf(tally), c.files);
        EXPECT_EQ(vexa::UnreadOf(tally), c.unread);
        EXPECT_EQ(vexa::SummaryText(tally, c.facts), c.summary);
        EXPECT_EQ(vexa::NotesLeftOutText(tally), c.notes_left_out);
    }
}

TEST(ScanTallyTest, TalliesAddedUpPrintAsOneTallyOfEverything) {
    // The writer counts the records and the notes the skips, each in its
    // own tally; split anywhere, the sum prints as if one had counted all.
    for (const TallyCase& c : Cases()) {
        // Both ends are included: split 0 puts everything in the second tally, and a split at the
        // size leaves the second empty.
        for (std::size_t split = 0; split <= c.counted.size(); ++split) {
            SCOPED_TRACE(std::string(c.name) + ", split at " + std::to_string(split));
            vexa::Tally first, second, whole;
            for (std::size_t k = 0; k < c.counted.size(); ++k) {
                Add(k < split ? first : second, c.counted[k]);
                Add(whole, c.counted[k]);
            }
            // The sum lands in the first tally, so the checks below read that one.
            vexa::AddTally(first, second);
            EXPECT_EQ(vexa::SummaryText(first, c.facts), vexa::SummaryText(whole, c.facts));
            // The limit on shown notes has to apply to the sum: 7 special files split 4 and 3 stay
            // under five on each side, yet 2 must be reported as left out.
            EXPECT_EQ(vexa::NotesLeftOutText(first), c.notes_left_out);
            // The table has no expected text for this note, so the tally that counted everything
            // serves as the reference.
            EXPECT_EQ(vexa::UnreadLeftOutText(first), vexa::UnreadLeftOutText(whole));
        }
    }
}

TEST(ScanTallyTest, ASkipGivesTheCountOfItsKindSoFar) {
    vexa::Tally tally;
    EXPECT_EQ(vexa::TallySkip(tally, kSpecial, true), 1u);
    EXPECT_EQ(vexa::TallySkip(tally, kExcluded, false), 1u);
    // The count is per reason: this is the third skip but the second special file, so it gives 2.
    EXPECT_EQ(vexa::TallySkip(tally, kSpecial, true), 2u);
    EXPECT_TRUE(tally.skipped.at(kSpecial.note).noted);
    EXPECT_FALSE(tally.skipped.at(kExcluded.note).noted);
}

TEST(ScanTallyTest, TheNoteOfWhatOnlyLeftOutNamesFilesAndFolders) {
    vexa::Tally tally;
    vexa::TallyRecord(tally, vexa::kVerdictUnreadable, false, false);
    EXPECT_EQ(vexa::UnreadLeftOutText(tally),
              "1 file and 0 folders could not be read; --only leaves their records out");
    // The counts run on from the record above, so one more file and one folder give 2 and 1.
    vexa::TallyRecord(tally, vexa::kVerdictUnreadable, false, false);
    vexa::TallyRecord(tally, vexa::kVerdictUnreadable, true, false);
    EXPECT_EQ(vexa::UnreadLeftOutText(tally),
              "2 files and 1 folder could not be read; --only leaves their records out");
}

}  // namespace
}  // namespace vexa_test
