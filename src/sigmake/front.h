// vexa-sigmake's front end: its command line, and the run that reads the
// samples, makes the lines and tells what became of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "companion/options.h"
#include "companion/tool_front.h"
#include "companion/tool_output.h"
#include "sigmake/mask.h"
#include "signature/line_rules.h"

namespace vexa {

struct MakerOptions {
    std::size_t min_fixed = kMinFixedBytes;
    std::string name;
    std::vector<std::string> samples;
    std::vector<std::string> lists;
    std::vector<std::string> against;
    std::string members;
    std::string signatures;
    std::string machine_text;
    std::uint16_t machine = 0;
    bool has_machine = false;
    bool strict = false;
    bool by_toolchain = false;  // no NAME: the samples grouped by what built them
    MaskRules rules;
};

// The program as the front end runs it: its options, each with its line of
// --help, and the help's text around them.
const ToolProgram& MakerProgram();

// Reads the arguments after the program's name. For Usage, `error` says
// what was wrong.
OptionsOutcome ParseMakerOptions(const std::vector<std::string>& args, MakerOptions& options,
                                 std::string& error);

// The whole run after the command line; gives the exit status.
[[nodiscard]] int RunMaker(const MakerOptions& options, ToolOutput& out);

}  // namespace vexa
