// That a companion program names every option it declares: in its --help,
// in its man page and in each shell's completion script.
#pragma once

#include <string>

#include "companion/tool_front.h"

namespace vexa_test {

// The source of a program's man page ("vexa-scan": docs/vexa-scan.1.in),
// empty when it cannot be read.
std::string ManPageSource(const std::string& program);

// Whether `word` stands in `text` as a word of its own: "-j" is no part of
// "--jobs", nor "--check" of "--checked".
bool NamesWord(const std::string& text, const std::string& word);

// Every option and alias of the program is named in `help` (as "  --x" or
// ", -x" at the head of its line) and in `man` (as troff spells it, "\-\-x").
void ExpectEveryOptionDocumented(const vexa::ToolProgram& program, const std::string& help,
                                 const std::string& man);

// Every option and alias is completed by `script`, the program's completion
// script for `shell`.
void ExpectEveryOptionCompleted(const vexa::ToolProgram& program, const std::string& shell,
                                const std::string& script);

}  // namespace vexa_test
