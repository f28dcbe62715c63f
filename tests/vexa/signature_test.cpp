/*
 * Checks how signature lines are parsed, scored against a code dump and turned into the final
 * report line. The helpers follow those stages: Parse flattens a parsed line for comparison, Score
 * parses, builds the pattern and counts, Whole scores a complete line in memory, and Identify runs
 * the reader on a VEXA.SIG in a temporary folder. The faster paths are held to the slower ones:
 * the streamed scan and the whole-line score must agree with Score, and the block reader with
 * ReferenceFinalLine.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "capture.h"
#include "signature/line_scan.h"
#include "signature/signature.h"
#include "temp_dir.h"

namespace vexa {
namespace {

// Steps three characters per byte and skips the separator unseen: "55 8B EC" is read at 0, 3 and
// 6. The braces zero the dump, so positions after the given bytes hold 00h, which the tests on
// zero bytes rely on. std::stoul throws where it finds no digit.
CodeDump Code(const std::string& hex_prefix) {
    CodeDump code{};
    std::size_t k = 0;
    for (std::size_t i = 0; i + 1 < hex_prefix.size() + 1 && k < kCodeDumpSize; i += 3) {
        code[k++] = static_cast<std::uint8_t>(std::stoul(hex_prefix.substr(i, 2), nullptr, 16));
    }
    return code;
}

TEST(TokenTest, WildcardsAreExactlyThePiecesOfQuestionQuestionStarStar) {
    for (const char* t : {"", "?", "??", "*", "**", "?*", "??*", "?**", "??**"}) {
        EXPECT_TRUE(IsWildcardToken(t)) << t;
    }
    for (const char* t : {"???", "*?", "?A", "E8", "***", "??***", " ?", "?? ", "00", "x"}) {
        EXPECT_FALSE(IsWildcardToken(t)) << t;
    }
}

TEST(TokenTest, TokenByteReadsTheLeadingHexRun) {
    struct Row {
        const char* token;
        std::uint8_t byte;
    };
    const Row rows[] = {
        {"E8", 0xE8},   {"e8", 0xE8},   {"7", 0x07},     {"123", 0x23},    {"E8Z", 0xE8},
        {"ZZ", 0x00},   {"FFFF", 0xFF}, {"55,8B", 0x55}, {"55\t8B", 0x55}, {"???", 0x00},
        {"0x41", 0x00}, {"aB", 0xAB},   {"", 0x00},
    };
    for (const Row& row : rows) EXPECT_EQ(TokenByte(row.token), row.byte) << row.token;
}

struct Parsed {
    bool ignored;
    std::string name;
    std::uint64_t count;
    std::string tokens;  // "w" for a wildcard, else two hex digits, space-separated
};

Parsed Parse(const std::string& text) {
    const std::optional<SignatureLine> line = ParseSignatureLine(text);
    if (!line) return {true, "", 0, ""};
    std::string tokens;
    // Both bounds are needed: TokenCount covers the whole list and can pass the end of Tokens, as
    // with forty tokens over thirty-two positions.
    for (std::size_t j = 0; j < kCodeDumpSize && j < line->TokenCount; ++j) {
        if (!tokens.empty()) tokens += ' ';
        if (line->Tokens[j].wildcard) {
            tokens += 'w';
        } else {
            static const char digits[] = "0123456789ABCDEF";
            tokens += digits[line->Tokens[j].byte >> 4];
            tokens += digits[line->Tokens[j].byte & 15];
        }
    }
    return {false, line->Name, line->TokenCount, tokens};
}

TEST(ParseSignatureLineTest, Table) {
    struct Row {
        std::string text;
        Parsed expected;
    };
    // Leading spaces are skipped before # is looked for, but a tab is not, so \t#note is a
    // signature line whose single token reads as 00h. The first comma parts name from bytes;
    // without one the whole line serves as both. A doubled space between bytes leaves an empty
    // token, so 55  8B counts three, and an empty list is one wildcard, not zero tokens.
    const Row rows[] = {
        {"", {true, "", 0, ""}},
        {"     ", {true, "", 0, ""}},
        {"#comment", {true, "", 0, ""}},
        {"   #note", {true, "", 0, ""}},
        {"\t#note", {false, "\t#note", 1, "00"}},
        {"Example Linker 2.0, 55 8B EC 83 EC ?? 53 56 57",
         {false, "Example Linker 2.0", 9, "55 8B EC 83 EC w 53 56 57"}},
        {"Sample,", {false, "Sample", 1, "w"}},
        {"Sample,    ", {false, "Sample", 1, "w"}},
        {"Two, 55  8B", {false, "Two", 3, "55 w 8B"}},
        {"55 8B EC", {false, "55 8B EC", 3, "55 8B EC"}},
        {", 55", {false, "", 1, "55"}},
        {"  Name  ,  55 8B  ", {false, "Name", 2, "55 8B"}},
        {"Commas, 55,8B", {false, "Commas", 1, "55"}},
        {"Commas, 55, 8B", {false, "Commas", 2, "55 8B"}},
        {"Tab, 55\t8B", {false, "Tab", 1, "55"}},
        {"Wide, FFFF 7", {false, "Wide", 2, "FF 07"}},
        {"Lf\nInside, 55\n8B", {false, "Lf\nInside", 1, "55"}},
        {std::string("Nul\0, 00", 8), {false, std::string("Nul\0", 4), 1, "00"}},
        {"Stars, ?* *? ??**", {false, "Stars", 3, "w 00 w"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Parsed p = Parse(row.text);
        EXPECT_EQ(p.ignored, row.expected.ignored);
        EXPECT_EQ(p.name, row.expected.name);
        EXPECT_EQ(p.count, row.expected.count);
        EXPECT_EQ(p.tokens, row.expected.tokens);
    }
}

TEST(ParseSignatureLineTest, FortyTokensFillThirtyTwoPositionsAndCountAll) {
    std::string text = "Long,";
    // The numbers are written in decimal and read back as hex, so token 31 holds 31h. It is the
    // last stored position; the eight after it are just counted.
    for (int i = 0; i < 40; ++i) text += " " + std::string(i < 10 ? "0" : "") + std::to_string(i);
    const std::optional<SignatureLine> line = ParseSignatureLine(text);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->TokenCount, 40u);
    EXPECT_EQ(line->Tokens[31].byte, 0x31);
}

// The reference score. An ignored line gives 0, like a mismatch. The pattern belongs to the caller
// so that its bytes carry over from one line to the next.
std::uint64_t Score(const std::string& text, const CodeDump& code, SignaturePattern& pattern) {
    const std::optional<SignatureLine> line = ParseSignatureLine(text);
    if (!line) return 0;
    BuildSignaturePattern(*line, code, pattern);
    return MatchCount(*line, pattern, code);
}

TEST(MatchTest, ScoresAreZeroOrTheWholeTokenCount) {
    CodeDump code = Code("55 8B EC 83 EC 40 53 56 57");
    SignaturePattern pattern;
    pattern.fill(' ');
    EXPECT_EQ(Score("Example Linker 2.0, 55 8B EC 83 EC ?? 53 56 57", code, pattern), 9u);
    EXPECT_EQ(Score("Example Packer 1.x, B8 ?? ?? ?? ?? FF E0 90 90", code, pattern), 0u);
    EXPECT_EQ(Score("Empty,", code, pattern), 1u);
    std::string wild = "Wild,";
    for (int i = 0; i < 32; ++i) wild += " ??";
    EXPECT_EQ(Score(wild, code, pattern), 32u);
    // Three bytes and thirty-seven wildcards score 40, as positions past the dump have nothing to
    // differ from. Changing the first byte to 54h gives 0, not a partial count.
    std::string forty = "Forty, 55 8B EC";
    for (int i = 3; i < 40; ++i) forty += " ??";
    EXPECT_EQ(Score(forty, code, pattern), 40u);
    std::string forty_bad = forty + " 00";
    forty_bad.replace(forty_bad.find("55"), 2, "54");
    EXPECT_EQ(Score(forty_bad, code, pattern), 0u);
    // Zero bytes in the dump compare like any other byte.
    EXPECT_EQ(Score("Zeros, 55 8B EC 83 EC 40 53 56 57 00 00", code, pattern), 11u);
}

TEST(MatchTest, PatternBytesLeftByEarlierLinesAreNeverCompared) {
    CodeDump code = Code("55 8B EC");
    SignaturePattern pattern;
    pattern.fill(' ');
    // Long fills positions 0 to 5 although its first byte already differs. Short then overwrites 0
    // and 1, and position 2 keeps 33h where the dump has ECh; comparing it would turn Short's
    // score of 2 into 0.
    EXPECT_EQ(Score("Long, 11 22 33 44 55 66", code, pattern), 0u);
    EXPECT_EQ(pattern[5], 0x66);
    // Only the first two positions belong to this line.
    EXPECT_EQ(Score("Short, 55 8B", code, pattern), 2u);
    EXPECT_EQ(pattern[2], 0x33);
}

// The incremental scan may give up on a line early, so what FinishLineScan returns is not compared
// with the full parse, just the score that comes from it.
TEST(MatchTest, StoppingAtTheFirstMismatchGivesTheSameScores) {
    const CodeDump code = Code("55 8B EC 6A FF 68");
    const char* lines[] = {
        "A, 55 8B EC",
        "B, 55 8C",
        "C, ?? ?? ?? 6A",
        "D,",
        "55 8B",
        "E, 55  8B",
        "F, 56 8B EC ?? ?? ?? ??",
        "   ",
        "#x",
        "G, 55 8B EC 6A FF 68 ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? "
        "??",
    };
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        SignaturePattern pattern;
        pattern.fill(' ');
        const std::uint64_t full = Score(text, code, pattern);
        LineScan scan;
        StartLineScan(scan, &code, 0);
        // Fed one byte at a time, as if every byte ended a block.
        for (const char* p = text; *p != '\0'; ++p)
            FeedLineScan(scan, reinterpret_cast<const std::uint8_t*>(p), 1);
        const std::optional<SignatureLine> line = FinishLineScan(scan);
        std::uint64_t streamed = 0;
        if (line) {
            BuildSignaturePattern(*line, code, pattern);
            streamed = MatchCount(*line, pattern, code);
        }
        EXPECT_EQ(streamed, full);
    }
}

// The whole-line score of a line of text, as the reader gives it inside a
// block.
WholeLineScore Whole(const std::string& text, const CodeDump& code) {
    const auto* line = reinterpret_cast<const std::uint8_t*>(text.data());
    // Without a comma the line's end is passed in its place, for a line whose name is also its
    // byte list.
    const std::size_t comma = text.find(',');
    return ScoreWholeLine(line, line + text.size(), line + (comma == std::string::npos ? text.size() : comma),
                          code);
}

TEST(MatchTest, WholeLineScoreIsTheFullParsesScore) {
    const CodeDump code = Code("55 8B EC 6A FF 68");
    struct Row {
        const char* text;
        bool scores_nothing;
    };
    // A, 55  EC scores 3 because the empty token is a wildcard and EC falls on the third byte,
    // while A, 55  8B puts 8B there and scores 0. A, 155 8B matches since 155 keeps its low byte
    // 55h; A, 5 8B does not, as 5 reads as 05h.
    const Row rows[] = {
        {"", true},
        {"    ", true},
        {"#x, 55", true},
        {"  #x", true},
        {"\t#x, 55", false},
        {"A, 60", true},
        {"A, 55 8B EC 6A FF 69", true},
        {"A, 55  EC", false},
        {"A, 55  8B", true},
        {"A, 55 8B", false},
        {"A,", false},
        {"A,    ", false},
        {"No comma 55", true},
        {"55 8B EC", false},
        {"A, ?? ?? 00", true},
        {"A, 55 8B EC 6A FF 68", false},
        {"  A  ,  55 8B  ", false},
        {"A, 5 8B", true},
        {"A, 155 8B", false},
        {"A, * ** EC", false},
        {"A, e8", true},
        {"A, 55 8b ec", false},
        {"A, ?? ?? EC ?", false},
        {"A, 55,8B", false},
        {"A, 55\t8B", false},
        {"A, 56\n", true},
        {"A, 55 8B   ", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string text = row.text;
        SignaturePattern pattern;
        pattern.fill(' ');
        const WholeLineScore score = Whole(text, code);
        EXPECT_EQ(score.count, Score(text, code, pattern));
        EXPECT_EQ(score.count == 0, row.scores_nothing);
        if (score.count > 0) {
            const std::string name(reinterpret_cast<const char*>(score.name), score.name_length);
            EXPECT_EQ(name, ParseSignatureLine(text)->Name);
        }
    }
    // Forty tokens all agreeing up to position 32, then a byte that differs
    // from nothing: past the dump every position counts as equal.
    std::string long_line = "L, 55 8B EC 6A FF 68";
    for (int i = 6; i < 32; ++i) long_line += " ??";
    long_line += " 00  11";
    EXPECT_EQ(Whole(long_line, code).count, 35u);
}

// A name of `length` bytes, told apart by its first byte and its end.
std::string Named(std::size_t length, char first) {
    // Needs a length of at least 2, or the last byte would replace the first. The z at the end
    // shows up a name that was cut short.
    std::string name(length, 'n');
    name[0] = first;
    name[length - 1] = 'z';
    return name;
}

// The signature file is looked for in the current directory, which belongs to the whole process,
// so this must not run on several threads at once. cd is declared after dir and so is destroyed
// first, while the folder is still there.
std::string Identify(const std::string& signature_file, const CodeDump& code) {
    vexa_test::TempDir dir;
    dir.Write("VEXA.SIG", signature_file);
    vexa_test::ChangeDirectory cd(dir.path);
    return vexa_test::Captured([&](Output& out) { IdentifyCodeDump(out, code); });
}

TEST(IdentifyCodeDumpTest, LineEndsAndWinners) {
    const CodeDump code = Code("55 8B EC 6A FF 68");
    struct Row {
        const char* what;
        std::string file;
        std::string name;
    };
    // CR ends a line and takes a LF right after it along. With LF alone, Short, 55\nLong, 55 8B EC
    // 6A is one line: its tokens start 55, 55, the second meets 8Bh, and nothing wins. 1Ah ends
    // the data, but the line before it still counts, so B wins with 2 and C is not read. An empty
    // name can win and must not be taken for no winner.
    const Row rows[] = {
        {"no line", "", "Unknow!"},
        {"nothing matches", "A, 00\r\nB, 11\r\n", "Unknow!"},
        {"earlier wins a tie", "First, 55 8B\r\nSecond, 55 ??\r\n", "First"},
        {"more tokens win", "Short, 55\r\nLong, 55 8B EC\r\nMid, 55 8B\r\n", "Long"},
        {"CR alone ends a line", "Short, 55\rLong, 55 8B\r", "Long"},
        {"LF alone ends no line", "Short, 55\nLong, 55 8B EC 6A\n", "Unknow!"},
        {"LF inside a token", "One, 55 8B EC 6A\nTwo\n", "One"},
        {"LF-only comment file", "#Long, 55 8B\nOther, 55\n", "Unknow!"},
        {"1Ah ends the data", "A, 55\r\nB, 55 8B\x1A\r\nC, 55 8B EC\r\n", "B"},
        {"1Ah first",
         "\x1A"
         "A, 55\r\n",
         "Unknow!"},
        {"1Ah after a line end",
         "A, 55\r\n\x1A"
         "B, 55 8B\r\n",
         "A"},
        {"empty list scores 1", "Any,\r\n", "Any"},
        {"empty winning name", ", 55 8B\r\nShort, 55\r\n", ""},
        {"no final line end", "A, 55\r\nB, 55 8B", "B"},
        {"CR CR LF", "A, 55\r\r\nB, 55 8B\r\n", "B"},
        {"NUL bytes only", std::string(1000, '\0'), "Unknow!"},
        // Names around the longest one held in memory: a longer one is
        // copied from the file when printed.
        {"name one byte under the held limit", Named(kNameHeldBytes - 1, 'a') + ", 55\r\n",
         Named(kNameHeldBytes - 1, 'a')},
        {"name at the held limit", Named(kNameHeldBytes, 'b') + ", 55\r\n", Named(kNameHeldBytes, 'b')},
        {"name one byte over the held limit", Named(kNameHeldBytes + 1, 'c') + ", 55\r\n",
         Named(kNameHeldBytes + 1, 'c')},
        {"name over the limit with spaces before its comma", Named(kNameHeldBytes + 1, 'd') + "    , 55\r\n",
         Named(kNameHeldBytes + 1, 'd')},
        {"name over the limit after a held winner",
         "Short, 55\r\n" + Named(kNameHeldBytes + 1, 'e') + ", 55 8B\r\n", Named(kNameHeldBytes + 1, 'e')},
        {"held winner after a name over the limit",
         Named(kNameHeldBytes + 1, 'f') + ", 55\r\nShort, 55 8B\r\n", "Short"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Identify(row.file, code), "Comp/Enc/Pack  : " + row.name + "\r\n");
    }
}

TEST(IdentifyCodeDumpTest, NulFileIsOneLineWhoseNameIsTheLine) {
    // 1000 NUL bytes: one line, no comma, one token "\0..." giving 00h.
    const CodeDump zeros{};
    // The token's 00h meets the dump's 00h and scores 1, enough to win. Both sides are counted
    // strings, so the NULs are compared and do not end the text.
    EXPECT_EQ(Identify(std::string(1000, '\0'), zeros),
              "Comp/Enc/Pack  : " + std::string(1000, '\0') + "\r\n");
}

TEST(IdentifyCodeDumpTest, LinesAcrossBlockBoundaries) {
    // Lines longer than one read block, and a CR LF split between blocks.
    const CodeDump code = Code("55 8B EC");
    std::string file = "Padding, 11";
    // Brings the line to 65535 bytes, so that its CR is the last of the first 65536 bytes and the
    // LF is the first of the next.
    file += std::string(65536 - file.size() - 1, 'x');
    file += "\r\nWinner, 55 8B\r\n";
    // Longer than three stretches of 65536 bytes, yet its line has to win with 3 against Winner's
    // 2, so the name must be recovered from several reads.
    std::string long_name(200000, 'N');
    file += long_name + ", 55 8B EC\r\n";
    EXPECT_EQ(Identify(file, code), "Comp/Enc/Pack  : " + long_name + "\r\n");
}

TEST(IdentifyCodeDumpTest, ManyTokensAreCounted) {
    const CodeDump code = Code("55 8B EC");
    std::string many = "Many, 55 8B EC";
    for (int i = 0; i < 100000; ++i) many += " ??";
    EXPECT_EQ(Identify("Few, 55 8B EC ?? ??\r\n" + many + "\r\n", code), "Comp/Enc/Pack  : Many\r\n");
}

// The final line worked out the slow way: the data cut at its first 1Ah,
// split at every CR (a LF right after it belongs to it), every line parsed
// whole and scored.
std::string ReferenceFinalLine(const std::string& file, const CodeDump& code) {
    const std::string data = file.substr(0, file.find('\x1A'));
    SignaturePattern pattern;
    pattern.fill(' ');
    std::uint64_t best = 0;
    std::string name = "Unknow!";
    std::size_t start = 0;
    while (start < data.size()) {
        std::size_t cr = data.find('\r', start);
        if (cr == std::string::npos) cr = data.size();
        const std::optional<SignatureLine> line = ParseSignatureLine(data.substr(start, cr - start));
        if (line) {
            BuildSignaturePattern(*line, code, pattern);
            const std::uint64_t count = MatchCount(*line, pattern, code);
            // Strictly greater, so the earlier line keeps a tie and a score of 0 cannot replace
            // Unknow!.
            if (count > best) {
                best = count;
                name = line->Name;
            }
        }
        // After a last line without a CR this puts start past the end and stops the loop. One LF
        // at most is skipped, so CR CR LF holds an empty line.
        start = cr + 1;
        if (start < data.size() && data[start] == '\n') ++start;
    }
    return "Comp/Enc/Pack  : " + name + "\r\n";
}

// Random files of lines in every form the reader tells apart, long enough to
// cross many read blocks: the lines it passes over quickly must be exactly
// those that cannot win.
TEST(IdentifyCodeDumpTest, AgreesWithParsingEveryLineOnRandomFiles) {
    const CodeDump code = Code("55 8B EC 6A FF 68 00 20 40 00");
    const char* const tokens[] = {"55",  "8B", "EC", "6A", "FF",  "68",  "00",  "20", "??",  "?", "*", "**",
                                  "??*", "8b", "ec", "5",  "555", "55x", "x55", "G5", "8B,", "0", "",  "6a"};
    const char* const names[] = {"A",
                                 "Packer 1.2 by Someone",
                                 "",
                                 " Lead",
                                 "#Comment",
                                 "  #Late",
                                 "N\n",
                                 "Name with, comma",
                                 "Trailing   ",
                                 "\x00\x01",
                                 "\t"};
    const char* const ends[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "\r\r\n", ""};
    // A fixed seed and plain remainders, in place of a library distribution, give the same files
    // on each run, so a failing round can be repeated.
    std::mt19937 random(2026);
    for (int round = 0; round < 12; ++round) {
        std::string file;
        while (file.size() < 150000) {
            std::string name = names[random() % (sizeof names / sizeof names[0])];
            if (random() % 40 == 0) name += std::string(60 + random() % 10, 'L');
            file += name;
            const unsigned form = random() % 8;
            if (form == 0) {
                file += " 55 8B";  // no comma: the name is the byte list
            } else {
                file += form == 1 ? "," : form == 2 ? ",  " : ", ";
                // Mostly the code's own bytes, so that lines agree for a while.
                const auto count = static_cast<unsigned>(random() % 12);
                for (unsigned k = 0; k < count; ++k) {
                    if (k > 0) file += random() % 10 == 0 ? "  " : " ";
                    // Two in three tokens come from the first eight entries, which equal the
                    // dump's first eight bytes; a doubled space adds an empty token and shifts the
                    // rest out of step.
                    file += random() % 3 != 0 ? tokens[k % 8]
                                              : tokens[random() % (sizeof tokens / sizeof tokens[0])];
                }
                if (random() % 10 == 0) file += " ";
            }
            file += ends[random() % (sizeof ends / sizeof ends[0])];
        }
        // Rounds 3, 7 and 11 get a 1Ah at a random place, and both sides must drop what follows
        // it.
        if (round % 4 == 3) file.insert(random() % file.size(), "\x1A");
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(Identify(file, code), ReferenceFinalLine(file, code));
    }
}

TEST(IdentifyCodeDumpTest, SignatureFileThatIsNotAPlainFileGivesUnknow) {
    vexa_test::TempDir dir;
    std::filesystem::create_directory(dir.At("VEXA.SIG"));
    vexa_test::ChangeDirectory cd(dir.path);
    // The report line is written even though there is no file to read, with the same text as when
    // nothing matches.
    EXPECT_EQ(vexa_test::Captured([](Output& out) { IdentifyCodeDump(out, CodeDump{}); }),
              "Comp/Enc/Pack  : Unknow!\r\n");
}

}  // namespace
}  // namespace vexa
