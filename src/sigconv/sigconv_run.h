// The run of vexa-sigconv after its command line: the request read from
// the arguments, then a userdb database converted or a signature file
// checked.
#pragma once

#include <string>
#include <vector>

#include "companion/options.h"
#include "companion/tool_front.h"
#include "companion/tool_output.h"

namespace vexa {

// What the command line asks for.
struct SigconvRequest {
    bool check = false;
    std::string file = "-";  // "-": standard input
};

// The program as the front end runs it: its options, each with its line of
// --help, and the help's text around them.
const ToolProgram& SigconvProgram();

// Reads the arguments after the program's name. For Usage, `error` says
// what was wrong.
OptionsOutcome ParseSigconvRequest(const std::vector<std::string>& args, SigconvRequest& request,
                                   std::string& error);

// Converts the request's database, or with `check` checks its signature
// file; gives the exit status.
[[nodiscard]] int RunSigconv(const SigconvRequest& request, ToolOutput& out);

}  // namespace vexa
