// The companion programs' one front end: a program declares its name, its
// options and the text of its help around them, and RunTool does the rest
// that every program shares: the streams and the guard of allocations, the
// command line read (patterns expanded where a shell leaves them, Windows),
// --help generated from the declarations, --version, a usage error as one
// line with exit status 2, and the shell completions.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "companion/exit_status.h"
#include "companion/options.h"
#include "companion/tool_output.h"
#include "platform/platform.h"

namespace vexa {

struct ToolProgram {
    const char* name;     // "vexa-scan"
    const char* usage;    // the help before the options
    const char* closing;  // the help after them
    const KnownOption* options;
    std::size_t option_count;  // the --help and --version among them are answered here
    // The arguments are paths, but for a first argument that names (the
    // maker's NAME) unless the option `name_waived_by` (its index) comes
    // before it.
    bool first_argument_names = false;
    int name_waived_by = -1;
    bool keeps_memory_reserve = false;  // short of memory, the program goes on with less
};

// Reads the arguments after the program's name into the items, in their
// order, with the paths' patterns expanded where the system's shells leave
// them (Windows). Help or Version when one of those options is given (the
// first of them), Usage with the error, else Run.
OptionsOutcome ReadToolArguments(const ToolProgram& program, const std::vector<std::string>& args,
                                 std::vector<CommandItem>& items, std::string& error);

// The text of --help: the usage, a line for each option, the closing text.
std::string ToolHelpText(const ToolProgram& program);

// Every option the command line takes, each name and alias ("--jobs", "-j").
std::vector<std::string> ToolOptionNames(const ToolProgram& program);

// The shells whose completions the programs write.
constexpr const char* kCompletionShells[] = {"bash", "zsh", "fish"};

// The completion script of the program for `shell` ("bash", "zsh" or
// "fish"), from its declarations; empty for a shell of no script. The
// build writes them with the hidden command line "PROG --completions SHELL".
std::string CompletionScript(const ToolProgram& program, const std::string& shell);

// The start of every program: its streams and the guard of allocations.
void PrepareTool(const ToolProgram& program);

// The answer to a command line that asks for no run: the help, the
// version, the completions, or the usage error. Gives the exit status.
[[nodiscard]] int AnswerTool(const ToolProgram& program, OptionsOutcome outcome, const std::string& error,
                             ToolOutput& out);

// "--completions SHELL" as the whole command line: the build's request for
// a completion script, outside the options a user is shown.
bool AsksForCompletions(const std::vector<std::string>& args);
[[nodiscard]] int AnswerCompletions(const ToolProgram& program, const std::string& shell, ToolOutput& out);

// A whole companion program: `parse` reads the arguments after the
// program's name (through ReadToolArguments), `run` does the work and
// gives the exit status.
template <typename Options>
int RunTool(const ToolProgram& program, int argc, char** argv,
            OptionsOutcome (*parse)(const std::vector<std::string>&, Options&, std::string&),
            int (*run)(const Options&, ToolOutput&)) {
    PrepareTool(program);
    ToolOutput out;
    out.program = program.name;
    const std::vector<std::string> args = ArgumentList(argc, argv);
    if (AsksForCompletions(args)) return AnswerCompletions(program, args[1], out);
    Options options;
    std::string error;
    const OptionsOutcome outcome = parse(args, options, error);
    if (outcome != OptionsOutcome::Run) return AnswerTool(program, outcome, error, out);
    return run(options, out);
}

}  // namespace vexa
