#include "option_docs.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <vector>

namespace vexa_test {

std::string ManPageSource(const std::string& program) {
    const std::string path = std::string(VEXA_DOCS_DIR) + "/" + program + ".1.in";
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return text;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    std::fclose(file);
    return text;
}

bool NamesWord(const std::string& text, const std::string& word) {
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if (end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                                    (text[end] == '\\' && text.compare(end, 2, "\\-") == 0)))
            return true;
    }
    return false;
}

void ExpectEveryOptionDocumented(const vexa::ToolProgram& program, const std::string& help,
                                 const std::string& man) {
    ASSERT_FALSE(man.empty()) << program.name << "'s man page";
    for (const std::string& option : vexa::ToolOptionNames(program)) {
        std::string troff;  // "-" is "\-" in the page
        for (const char ch : option) troff += ch == '-' ? std::string("\\-") : std::string(1, ch);
        EXPECT_TRUE(NamesWord(help, "\n  " + option) || NamesWord(help, ", " + option))
            << program.name << ": " << option << " in --help";
        EXPECT_TRUE(NamesWord(man, troff)) << program.name << ": " << option << " in the man page";
    }
}

void ExpectEveryOptionCompleted(const vexa::ToolProgram& program, const std::string& shell,
                                const std::string& script) {
    ASSERT_FALSE(script.empty()) << program.name << " " << shell;
    for (const std::string& option : vexa::ToolOptionNames(program)) {
        bool named = false;
        if (shell == "bash") {
            // In the list of words offered after a "-".
            const std::size_t list = script.find("compgen -W '");
            const std::size_t end = list == std::string::npos ? list : script.find('\'', list + 12);
            named = end != std::string::npos &&
                    (" " + script.substr(list + 12, end - list - 12) + " ").find(" " + option + " ") !=
                        std::string::npos;
        } else if (shell == "zsh") {
            // One argument of _arguments a name: '*--jobs=[...' or '*-j+[...'.
            named = script.find("'*" + option + "[") != std::string::npos ||
                    script.find("'*" + option + "=[") != std::string::npos ||
                    script.find("'*" + option + "+[") != std::string::npos;
        } else if (shell == "fish") {
            const bool is_long = option.compare(0, 2, "--") == 0;
            named = NamesWord(script, is_long ? " -l " + option.substr(2) : " -s " + option.substr(1));
        }
        EXPECT_TRUE(named) << program.name << ": " << option << " in the " << shell << " completions";
    }
    const std::string command = std::string(" ") + program.name;
    EXPECT_TRUE(NamesWord(script, command)) << program.name << " named in the " << shell << " completions";
}

}  // namespace vexa_test
