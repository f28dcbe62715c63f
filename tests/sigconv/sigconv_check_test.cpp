/*
 * Runs the signature file checker over short texts and compares its findings word for word, with
 * their line numbers and severities. Most tests go through Findings, which flattens the result of
 * CheckSignatureFile to strings; the tests on totals format that result with CheckReport or
 * CheckSummary, or read its counters. The last test takes the longer path through RunSigconv with
 * a file on disk, because it needs a read to fail, and the failure it sets must be cleared again
 * after the run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sigconv/check.h"
#include "sigconv/sigconv_run.h"
#include "temp_dir.h"

namespace vexa {
namespace {

// The findings of a file as "LINE: error|warning|note: text" lines.
std::vector<std::string> Findings(const std::string& file) {
    std::vector<std::string> shown;
    // The loop runs over a data member of the returned temporary, which keeps the whole result
    // alive until the loop ends. The findings keep the checker's order, so a test that lists two
    // of them also fixes which comes first.
    for (const Finding& f : CheckSignatureFile(file).findings) {
        // The error flag is asked first, so it wins over the note flag, and a finding with neither
        // is a warning.
        shown.push_back(std::to_string(f.line) +
                        (f.error  ? ": error: "
                         : f.note ? ": note: "
                                  : ": warning: ") +
                        f.text);
    }
    return shown;
}

using Lines = std::vector<std::string>;

TEST(SignatureCheckTest, EachLineGetsTheFindingsOfItsTraps) {
    const struct {
        const char* line;
        // Empty for a line that must pass without a finding.
        Lines findings;
    } cases[] = {
        // Good lines, comments and empty lines: nothing at all.
        {"Example Compiler 6, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 ?? ?? ?? ?? 64 A1", {}},
        {"Lower case, 55 8b ec 6a ff 68 ?? ?? ?? ?? 68 4e", {}},
        {"Every wildcard form, 55 8B EC 6A FF 68 40 00 ? * ** ?* ??* ?** ??**", {}},
        {"   Spaces around,   55 8B EC 6A FF 68 40 00   ", {}},
        {"#comment, 0x55", {}},
        {"   #comment after spaces", {}},
        {"\r\n", {}},  // an empty line (a file of no byte is empty: see LinesAreCountedAsTheToolCutsThem)
        {"      ", {}},
        // Errors.
        {"Hex prefix, 0x55 8B EC 6A FF 68 40 00 10",
         {"1: error: token 1 \"0x55\" holds \"x\", not a hexadecimal digit: it reads as 00h"}},
        {"Letter O, 55 8B EC 6A FF 68 40 O0 10",
         {"1: error: token 8 \"O0\" holds \"O\", not a hexadecimal digit: it reads as 00h"}},
        {"Trailing letter, E8Z 8B EC 6A FF 68 40 00 10",
         {"1: error: token 1 \"E8Z\" holds \"Z\", not a hexadecimal digit: it reads as E8h"}},
        {"Three marks, 55 8B EC 6A FF 68 40 00 ???",
         {"1: error: token 9 \"???\" holds \"?\", not a hexadecimal digit: it reads as 00h"}},
        {"Tab, 55\t8B EC 6A FF 68 40 00 10",
         {"1: error: token 1 \"55\\x098B\": a tab does not separate tokens; it is one token that reads as "
          "55h"}},
        {"\t#tab before the mark, 55 8B EC 6A FF 68 40 00 10",
         {"1: warning: the name holds the control byte 09h, which "
          "reaches the terminal raw"}},
        // Warnings.
        {"One digit, 5 8B EC 6A FF 68 40 00 10", {"1: warning: token 1 \"5\" has 1 digit: it reads as 05h"}},
        {"Four digits, FFFF 8B EC 6A FF 68 40 00 10",
         {"1: warning: token 1 \"FFFF\" has 4 digits: it reads as FFh"}},
        {"Two spaces, 55  8B EC 6A FF 68 40 00 10", {"1: warning: empty token 2 (two spaces) is a wildcard"}},
        {"55 8B EC 6A FF 68 40 00 10 20",
         {"1: warning: no comma: the whole line is both the name and the byte list"}},
        {", 55 8B EC 6A FF 68 40 00 10", {"1: warning: the name is empty"}},
        {"Escape \x1B[31m, 55 8B EC 6A FF 68 40 00 10",
         {"1: warning: the name holds the control byte 1Bh, which reaches the terminal raw"}},
        {"Long, 55 8B EC 6A FF 68 40 00 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
         "?? ?? ??",
         {"1: warning: 34 tokens: the 2 past 32 count without being compared"}},
        {"Few, 55 8B EC ?? ?? 6A", {"1: warning: only 4 fixed bytes: it claims unrelated files"}},
        {"One, 55", {"1: warning: only 1 fixed byte: it claims unrelated files"}},
        {"Wild, ?? ?? ??", {"1: warning: only wildcards: it scores 3 for any code"}},
        {"Empty list,", {"1: warning: only wildcards: it scores 1 for any code"}},
    };
    for (const auto& c : cases) {
        // Each row runs without a line end and then with CR LF, and both must give the same
        // findings: the last line of a file needs no CR LF, and a closing one adds nothing to
        // report.
        EXPECT_EQ(Findings(c.line), c.findings) << c.line;
        EXPECT_EQ(Findings(std::string(c.line) + "\r\n"), c.findings) << c.line;
    }
}

// These cases depend on how the whole text is cut. A text with LF but no CR gets one error and
// nothing more. In the second case the CR LF at the end rules that error out, so the lone LF is
// reported, and then the token it glues together: "00", LF and "B,", which reads as 00h.
TEST(SignatureCheckTest, WholeFileTraps) {
    // Saved with LF line ends: one line, whatever it holds.
    EXPECT_EQ(
        Findings("#Vexa signatures\nA, 55 8B EC 6A FF 68 40 00\nB, 60 E8 00 00 00 00 5D 81\n"),
        Lines(
            {"1: error: LF bytes but no CR: the whole file is read as one line (lines must end in CR LF)"}));
    // A lone LF among CR LF lines joins two lines.
    EXPECT_EQ(
        Findings("A, 55 8B EC 6A FF 68 40 00\nB, 60 E8 00 00 00 00 5D 81\r\n"),
        Lines({"1: error: a lone LF (0Ah) ends no line: the text after it belongs to this line",
               "1: error: token 8 \"00\\x0AB,\" holds \"\\x0A\", not a hexadecimal digit: it reads as 00h"}));
    // Data after a 1Ah, on the line it stands in or at the start of the next.
    EXPECT_EQ(Findings("A, 55 8B EC 6A FF 68 40 00\x1A"
                       "B, 60\r\n"),
              Lines({"1: error: a 1Ah byte ends the data: the 7 bytes after it are never read"}));
    EXPECT_EQ(Findings("A, 55 8B EC 6A FF 68 40 00\r\n\x1A"
                       "B, 60\r\n"),
              Lines({"2: error: a 1Ah byte ends the data: the 7 bytes after it are never read"}));
    EXPECT_EQ(Findings("A, 55 8B EC 6A FF 68 40 00\r\n\x1A"), Lines({}));  // a last 1Ah hides nothing
}

TEST(SignatureCheckTest, LinesThatCanNeverWin) {
    const std::string file =
        "Wide, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 00 ?? ?? ??\r\n"           // 1
        "Same bytes, 55 8B EC 6A FF 68 ?? ?? ?? ?? 68 00 ?? ?? ??\r\n"     // 2: as line 1
        "Narrower, 55 8B EC 6A FF 68 10 20 30 40 68 00\r\n"                // 3: needs more, fewer tokens
        "Longer, 55 8B EC 6A FF 68 10 20 30 40 68 00 ?? ?? ?? ?? 64\r\n"   // 4: more tokens: may win
        "Other start, 60 8B EC 6A FF 68 10 20 30 40 68 00\r\n"             // 5: needs another byte
        "Wild, ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??\r\n"  // 6
        "Under wild, 90 90 90 90 90 90 90 90 90\r\n";                      // 7: line 6 matches always
    const std::string shadowed = " matches wherever it does and scores at least as much";
    EXPECT_EQ(Findings(file), Lines({"2: warning: never wins: line 1 (\"Wide\")" + shadowed,
                                     "3: warning: never wins: line 1 (\"Wide\")" + shadowed,
                                     "6: warning: only wildcards: it scores 18 for any code",
                                     "7: warning: never wins: line 6 (\"Wild\")" + shadowed}));
}

// A directive covers only the signature line directly after it. An accepted one turns the
// few-fixed warning into a note. One that is refused, or has no such line after it, draws a
// warning itself and leaves the short line's warning in place; an empty line or a second directive
// in between is enough to break the link.
TEST(SignatureCheckTest, DirectivesAllowTheFewFixedBytesOfTheLineAfterThem) {
    // Its fixed bytes are E8 and E9. The CR LF is included so that rows can put text before and
    // after it.
    const std::string shortline = "V, E8 ?? ?? ?? ?? E9\r\n";
    const std::string few = "warning: only 2 fixed bytes: it claims unrelated files";
    // Stops just before the directive's line number, which the rows add together with the quoted
    // reason.
    const std::string allowed = "note: only 2 fixed bytes, allowed by line ";
    const std::string unused = "warning: the #check directive allows nothing: ";
    const struct {
        const char* what;
        std::string file;
        Lines findings;
    } cases[] = {
        {"allowed, with its reason",
         "#check: allow few-fixed: a call and a jump\r\n" + shortline,
         {"2: " + allowed + "1: \"a call and a jump\""}},
        {"spaces around its parts",
         "   #check:   allow few-fixed:   why  \r\n" + shortline,
         {"2: " + allowed + "1: \"why\""}},
        {"a reason's control bytes are escaped",
         "#check: allow few-fixed: a\x1B[31m\r\n" + shortline,
         {"2: " + allowed + "1: \"a\\x1B[31m\""}},
        {"one line only",
         "#check: allow few-fixed: why\r\n" + shortline + "W, E8 ?? ?? ?? ?? EB\r\n",
         {"2: " + allowed + "1: \"why\"", "3: " + few}},
        {"no reason",
         "#check: allow few-fixed:\r\n" + shortline,
         {"1: warning: the #check directive gives no reason: it allows nothing", "2: " + few}},
        {"an unknown directive",
         "#check: allow never-wins: why\r\n" + shortline,
         {"1: warning: unknown #check directive \"allow never-wins: why\": the one known is \"#check: allow "
          "few-fixed: REASON\"",
          "2: " + few}},
        {"not just before the line",
         "#check: allow few-fixed: why\r\n\r\n" + shortline,
         {"1: " + unused + "line 2, just after it, is no signature line", "3: " + few}},
        {"two in a row: the second counts",
         "#check: allow few-fixed: a\r\n#check: allow few-fixed: b\r\n" + shortline,
         {"1: " + unused + "line 2, just after it, is no signature line", "3: " + allowed + "2: \"b\""}},
        {"before a line of enough fixed bytes",
         "#check: allow few-fixed: why\r\nL, 55 8B EC 6A FF 68 40 00\r\n",
         {"1: " + unused + "line 2 has 8 fixed bytes"}},
        {"before a line of wildcards only",
         "#check: allow few-fixed: why\r\nW, ?? ??\r\n",
         {"1: " + unused + "line 2 has 0 fixed bytes",
          "2: warning: only wildcards: it scores 2 for any code"}},
        {"at the end of the file",
         "L, 55 8B EC 6A FF 68 40 00\r\n#check: allow few-fixed: why\r\n",
         {"2: " + unused + "no line follows it"}},
        {"without its colon, a comment", "#check allow few-fixed: why\r\n" + shortline, {"2: " + few}},
        {"in another case, a comment", "#Check: allow few-fixed: why\r\n" + shortline, {"2: " + few}},
        {"in a file of LF line ends, part of its one line",
         "#check: allow few-fixed: why\nV, E8 ?? ?? ?? ?? E9\n",
         {"1: error: LF bytes but no CR: the whole file is read as one line (lines must end in CR LF)"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Findings(c.file), c.findings) << c.what;
}

// An allowed line counts as neither an error nor a warning but in a total of its own, and the
// wording changes from "a #check directive" to "#check directives" when there are two.
TEST(SignatureCheckTest, TheSummaryCountsWhatDirectivesAllowed) {
    const std::string file = "#check: allow few-fixed: a call and a jump\r\nV, E8 ?? ?? ?? ?? E9\r\n";
    EXPECT_EQ(CheckReport(CheckSignatureFile(file), "VEXA.SIG"),
              "VEXA.SIG:2: note: only 2 fixed bytes, allowed by line 1: \"a call and a jump\"\n"
              "2 lines, 1 signature, 0 errors, 0 warnings, 1 allowed by a #check directive\n");
    const FileCheck twice = CheckSignatureFile(file + file);
    EXPECT_EQ(twice.warnings, 1u);  // the second line never wins
    EXPECT_EQ(twice.allowed, 2u);
    EXPECT_EQ(CheckSummary(twice),
              "4 lines, 2 signatures, 0 errors, 1 warning, 2 allowed by #check directives\n");
}

TEST(SignatureCheckTest, LinesAreCountedAsTheToolCutsThem) {
    // CR and CR LF end lines; the summary counts lines and signatures.
    const FileCheck check =
        CheckSignatureFile("#c\rA, 5 8B EC 6A FF 68 40 00 10\r\n\r\nB, 55 8B EC 6A FF 68 40 00 1\r");
    EXPECT_EQ(CheckReport(check, "VEXA.SIG"),
              "VEXA.SIG:2: warning: token 1 \"5\" has 1 digit: it reads as 05h\n"
              "VEXA.SIG:4: warning: token 9 \"1\" has 1 digit: it reads as 01h\n"
              "4 lines, 2 signatures, 0 errors, 2 warnings\n");
    EXPECT_EQ(CheckReport(CheckSignatureFile(""), "-"),
              "-:1: warning: the file is empty: it names nothing, and every name is Unknow!\n"
              "0 lines, 0 signatures, 0 errors, 1 warning\n");
    // A single 1Ah byte is not an empty file, so the warning is absent although no line is
    // counted.
    EXPECT_EQ(CheckReport(CheckSignatureFile("\x1A"), "f"), "0 lines, 0 signatures, 0 errors, 0 warnings\n");
    // The pattern has one fixed byte, but in a file without CR only the LF error is reported.
    // Counts of one take the singular.
    EXPECT_EQ(CheckReport(CheckSignatureFile("A, 55\n"), "f"),
              "f:1: error: LF bytes but no CR: the whole file is read as one line (lines must end in CR LF)\n"
              "1 line, 1 signature, 1 error, 0 warnings\n");
}

TEST(SignatureCheckTest, ManyLinesThatStartAlikeShadowNothing) {
    // Lines that all start alike and differ late: each is compared with a
    // bounded number of earlier lines, and none of them shadows another.
    std::string file;
    // Bytes 7 to 9 spell i from its low byte up, so no two lines ask for the same bytes: 49999 is
    // C34Fh and gives 4F C3 00. All lines have 19 tokens and thus equal scores, so these bytes
    // alone keep a later line from being shadowed.
    for (int i = 0; i < 50000; ++i) {
        char line[96];
        // The longest line has 66 characters, which fits; a truncated one would lose its CR LF and
        // run into the next.
        std::snprintf(line, sizeof line,
                      "L%d, 55 8B EC 6A FF 68 %02X %02X %02X 00 ?? ?? ?? ?? ?? ?? ?? ?? ??\r\n", i, i & 0xFF,
                      (i >> 8) & 0xFF, (i >> 16) & 0xFF);
        file += line;
    }
    const FileCheck check = CheckSignatureFile(file);
    EXPECT_EQ(check.lines, 50000u);
    EXPECT_EQ(check.errors, 0u);
    EXPECT_EQ(check.warnings, 0u);
}

// The check reads the file as the report does, by its blocks: a read that
// fails past the first block fails the check instead of passing the part
// before it, and without the failure the same file checks clean.
TEST(SignatureCheckTest, AFailedReadFailsTheCheck) {
    vexa_test::TempDir dir;
    std::string file;
    int lines = 0;
    // At 41 bytes or more a line, 196608 bytes take fewer than 5000 lines, so two varying bytes
    // are enough to keep the patterns apart and the good run free of warnings.
    while (file.size() < 3 * 65536) {
        char line[96];
        std::snprintf(line, sizeof line, "L%d, 55 8B EC 6A FF 68 %02X %02X 00 ?? ?? ??\r\n", lines,
                      lines & 0xFF, (lines >> 8) & 0xFF);
        file += line;
        ++lines;
    }
    dir.Write("VEXA.SIG", file);
    const std::string clean =
        std::to_string(lines) + " lines, " + std::to_string(lines) + " signatures, 0 errors, 0 warnings\n";
    SigconvRequest request;
    request.check = true;
    request.file = dir.path + "/VEXA.SIG";
    // 0 asks for no failure and shows that the file itself passes; 2 makes a later read fail. File
    // and request stay the same, so only the read can explain the difference.
    for (const std::int64_t failing : {std::int64_t{0}, std::int64_t{2}}) {
        std::string written;
        ToolOutput out;
        out.program = "vexa-sigconv";
        out.capture = &written;
        FailReadCall(failing);
        const int status = RunSigconv(request, out);
        // Cleared straight after the run, so that the setting does not outlive the call it was
        // made for.
        FailReadCall(0);
        if (failing == 0) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(written, clean);
        } else {
            // Status 2 tells a file that could not be read from one with errors in it, and the
            // lines read before the failure leave no partial report.
            EXPECT_EQ(status, 2);
            EXPECT_EQ(written, "");
        }
    }
}

}  // namespace
}  // namespace vexa
