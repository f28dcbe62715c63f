/*
 * Converts databases of bracketed names with signature and ep_only keys into signature lines and
 * checks the text and the counts. ExpectReadsAsWritten parses the produced lines again with
 * ParseSignatureLine, so that writer and reader agree on names and token counts. Both the small
 * database below and an installed one go through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "sigconv/sigconv.h"
#include "signature/signature.h"

namespace vexa {
namespace {

// Every non-comment line must read back as the name and tokens it was
// written for.
void ExpectReadsAsWritten(const std::string& lines) {
    std::size_t start = 0;
    while (start < lines.size()) {
        // The ASSERT macros need a function returning void, and a failure leaves only this helper,
        // not the test that called it.
        const std::size_t end = lines.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string line = lines.substr(start, end - start);
        start = end + 2;
        EXPECT_EQ(line.find_first_of("\r\n\x1A"), std::string::npos);
        if (line[0] == '#') continue;
        // The first ", " ends the name, which works because commas inside names are written as
        // semicolons.
        const std::size_t comma = line.find(", ");
        ASSERT_NE(comma, std::string::npos) << line;
        const std::optional<SignatureLine> parsed = ParseSignatureLine(line);
        ASSERT_TRUE(parsed) << line;
        EXPECT_EQ(parsed->Name, line.substr(0, comma));
        const std::string tokens = line.substr(comma + 2);
        // One space stands between tokens, so "55 8B" has one space and two tokens.
        EXPECT_EQ(parsed->TokenCount,
                  static_cast<std::uint64_t>(std::count(tokens.begin(), tokens.end(), ' ') + 1));
    }
}

TEST(SigconvTest, EveryKindOfEntry) {
    // Mixes CR LF and LF line ends and leaves the last line without one.
    const std::string userdb =
        "; a comment\r\n"
        "; 6 signatures in list\r\n"
        "\r\n"
        "[Plain Packer 1.0 -> Someone]\r\n"
        "signature = 60 e8 00 00 00 00 5D ?? ??\r\n"
        "ep_only = true\r\n"
        "\r\n"
        "[Not At Entry]\n"
        "signature = 55 8B EC\n"
        "ep_only = false\n"
        "[Comma, Inside, Name]\n"
        "signature = 55 8B\n"
        "ep_only = true\n"
        "[#1 Crypter]\n"
        "signature = EB 02\n"
        "ep_only = true\n"
        "[Nibbles]\n"
        "signature = 8? ?A  FF\n"
        "ep_only = true\n"
        "[Bad Token]\n"
        "signature = 55 8BX\n"
        "ep_only = true\n"
        "[No Signature]\n"
        "ep_only = true\n"
        "[No ep_only]\n"
        "signature = 55\n"
        "[Empty Signature]\n"
        "signature =\n"
        "ep_only = true\n"
        "[Odd ep_only]\n"
        "signature = 55\n"
        "ep_only = maybe\n"
        "[Ctrl\x1AZ]\n"
        "signature = 90\n"
        "ep_only = true\n"
        "[]\n"
        "signature = 91\n"
        "ep_only = true";
    const Conversion result = ConvertUserDb(userdb);
    EXPECT_EQ(result.lines,
              "Plain Packer 1.0 -> Someone, 60 E8 00 00 00 00 5D ?? ??\r\n"
              "Comma; Inside; Name, 55 8B\r\n"
              "No.#1 Crypter, EB 02\r\n"
              "#loosened: nibble wildcards of Nibbles widened to ??\r\n"
              "Nibbles, ?? ?? FF\r\n"
              "Ctrl Z, 90\r\n"
              "(unnamed), 91\r\n");
    // The 12 entries split into 6 converted, 1 not at the entry point and 5 malformed; the
    // loosened one is also among the converted.
    EXPECT_EQ(result.converted, 6u);
    EXPECT_EQ(result.loosened, 1u);
    EXPECT_EQ(result.not_entry_point, 1u);
    EXPECT_EQ(result.malformed, 5u);
    ExpectReadsAsWritten(result.lines);
}

TEST(SigconvTest, DebianDatabaseReadsAsWritten) {
    std::ifstream file("/usr/share/pev/userdb.txt", std::ios::binary);
    if (!file) GTEST_SKIP() << "pev's userdb.txt is not installed";
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const Conversion result = ConvertUserDb(text);
    // A lower bound, since the installed database's exact size is not fixed here.
    EXPECT_GT(result.converted, 1000u);
    ExpectReadsAsWritten(result.lines);
}

}  // namespace
}  // namespace vexa
