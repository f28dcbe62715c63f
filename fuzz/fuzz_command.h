// What the targets that run a companion program from its command line
// share: the input "--CLI", a line of choice digits and the arguments (a
// TAB before each), then a tree (fuzz_tree.h); the run inside the tree
// with the process's streams on files; and what every such run must show
// against the same run captured whole.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "companion/exit_status.h"
#include "companion/tool_front.h"
#include "fuzz_check.h"
#include "fuzz_tree.h"
#include "platform/platform.h"
#include "platform/tool_io.h"

namespace vexa_fuzz {

constexpr std::string_view kCommandPrefix = "--CLI\n";

struct CommandInput {
    std::string choices;
    std::vector<std::string> args;  // as main gets them: each ends at a NUL
    std::string_view tree;          // the tree's lines
};

// `bytes`: the input after its first line ("--CLI", or a target's own).
inline CommandInput SplitCommandInput(std::string_view bytes, const char* program) {
    CommandInput input;
    const std::size_t first_end = std::min(bytes.find('\n'), bytes.size());
    const std::string_view first = bytes.substr(0, first_end);
    const std::size_t tab = std::min(first.find('\t'), first.size());
    input.choices = std::string(first.substr(0, tab));
    std::vector<std::string> words;
    for (std::size_t at = tab; at < first.size();) {
        const std::size_t next = std::min(first.find('\t', at + 1), first.size());
        words.emplace_back(first.substr(at + 1, next - at - 1));
        at = next;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (std::string& word : words) argv.push_back(word.data());
    input.args = vexa::ArgumentList(static_cast<int>(argv.size()), argv.data());
    Require(input.args.size() == words.size(), "every argument is handed on");
    if (first_end < bytes.size()) input.tree = bytes.substr(first_end + 1);
    return input;
}

// A digit chooses by its value, any other byte by its own; a choice not
// given is 0.
inline unsigned Choice(const std::string& choices, std::size_t k) {
    const unsigned byte = k < choices.size() ? static_cast<unsigned char>(choices[k]) : '0';
    return byte >= '0' && byte <= '9' ? byte - '0' : byte;
}

// The lines of a text, each with its line end.
inline std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

// A path of a run that must stay in the tree, which it may walk: neither
// absolute nor through "..".
inline bool StaysInTree(const std::string& path) {
    return (path.empty() || path[0] != '/') && path.find("..") == std::string::npos;
}

// The tree's file "stdin" when `wanted` and it is there and no FIFO, named
// from inside the tree; else "" (/dev/null).
inline std::string StandardInputOfTree(bool wanted) {
    struct stat status;
    if (!wanted || stat("stdin", &status) != 0 || S_ISFIFO(status.st_mode)) return "";
    return "stdin";
}

// The current folder while a run works in the tree.
struct InTree {
    char previous[4096] = {};
    bool entered = false;
};

inline bool EnterTree(InTree& place, const fs::path& tree) {
    place.entered = getcwd(place.previous, sizeof place.previous) != nullptr && chdir(tree.c_str()) == 0;
    return place.entered;
}

inline void LeaveTree(InTree& place) {
    if (place.entered) Require(chdir(place.previous) == 0, "the fuzzer's folder is there again");
    place.entered = false;
}

// One run with the process's streams on files: standard input from
// `input`, standard output to `target`, standard error to a file of
// `root`. False, with no run, only where the system has no full device.
struct StreamsRun {
    int status = -1;
    std::string written;  // for a File
    std::string said;     // on standard error
};

template <typename Run>
bool RunOnStreams(const fs::path& root, const std::string& input, OutputTarget target, Run run,
                  StreamsRun& result) {
    const std::string output_file = (root / "out").string();
    const std::string error_file = (root / "err").string();
    Streams streams;
    const bool redirected = Redirect(streams, input, target, output_file, error_file);
    // As main does first: it notes whether standard output was closed.
    vexa::PrepareToolStreams();
    if (redirected) result.status = run();
    Restore(streams);
    vexa::PrepareToolStreams();
    if (!redirected) {
        Require(target == OutputTarget::Full, "the streams can be put on files");
        return false;
    }
    result.written = target == OutputTarget::File ? ReadBack(output_file) : std::string();
    result.said = ReadBack(error_file);
    return true;
}

// What a run with its output on `target` must show against the same run
// captured whole: a status of the convention, standard error in lines
// with the program's name, on a file the captured bytes (or, where the
// order is free, the same lines) and the same status, lost output told
// with status 2, and a reader that went away no failure to tell.
inline void CheckStreamsRun(const char* program, OutputTarget target, const StreamsRun& real,
                            const std::string& captured, int captured_status, bool ordered) {
    Require(real.status >= vexa::kExitDone && real.status <= vexa::kExitFailed &&
                captured_status >= vexa::kExitDone && captured_status <= vexa::kExitFailed,
            "a run ends with a status of its convention");
    const std::string prefix = std::string(program) + ": ";
    const std::vector<std::string> lines = LinesOf(real.said);
    for (const std::string& line : lines) {
        Require(line.rfind(prefix, 0) == 0 && line.back() == '\n',
                "standard error holds lines with the program's name");
    }
    // Lost output is told by a line of its own, whole: a name in another
    // message may hold the same words.
    const auto told_of = [&](int error) {
        const std::string told =
            prefix + "cannot write the output: " + vexa::ReasonOfErrorNumber(error) + "\n";
        return std::find(lines.begin(), lines.end(), told) != lines.end();
    };
    const bool lost = target == OutputTarget::Full ? told_of(ENOSPC) : told_of(EBADF);
    const bool told = told_of(ENOSPC) || told_of(EBADF) || told_of(EPIPE) || told_of(EIO);
    switch (target) {
        case OutputTarget::File:
        case OutputTarget::Null:
            Require(real.status == captured_status, "the status is the captured run's");
            Require(!told, "output taken whole is never said to be lost");
            if (target != OutputTarget::File) break;
            if (ordered) {
                Require(real.written == captured, "what is written is the captured run's bytes");
            } else {
                std::vector<std::string> mine = LinesOf(real.written), theirs = LinesOf(captured);
                std::sort(mine.begin(), mine.end());
                std::sort(theirs.begin(), theirs.end());
                Require(mine == theirs, "in any order, the lines written are the captured run's");
            }
            break;
        case OutputTarget::Full:
        case OutputTarget::Closed:
            if (captured.empty()) {
                Require(real.status == captured_status,
                        "with nothing to write the status is the captured run's");
            } else {
                Require(real.status == vexa::kExitFailed && lost,
                        "output that is lost is told, with status 2");
            }
            break;
        case OutputTarget::ClosedPipe:
            Require(!told, "a reader that went away is no failure to tell");
            if (captured.empty())
                Require(real.status == captured_status,
                        "with nothing to write the status is the captured run's");
            break;
    }
}

// A command line that asks for no run, answered as every program's front
// end answers it (companion/tool_front.h), with the process's streams on
// files: "--completions SHELL" whole, --help, --version or a usage error.
// A script or the help is the one the declarations make, and names every
// option; the version is one line, the program's name and its release; an
// answer ends with status 0 and says nothing on standard error. A usage
// error, or a shell of no script, is one line there with the program's
// name and status 2, with nothing written.
inline void CheckAnswer(const vexa::ToolProgram& program, const std::vector<std::string>& args,
                        vexa::OptionsOutcome outcome, const std::string& error) {
    const fs::path& root = TreeRoot();
    if (root.empty()) return;
    const bool completions = vexa::AsksForCompletions(args);
    const auto answer = [&] {
        vexa::ToolOutput out;
        out.program = program.name;
        return completions ? vexa::AnswerCompletions(program, args[1], out)
                           : vexa::AnswerTool(program, outcome, error, out);
    };
    StreamsRun answered;
    if (!RunOnStreams(root, "", OutputTarget::File, answer, answered)) return;
    const std::string name = program.name;
    const std::string script = completions ? vexa::CompletionScript(program, args[1]) : std::string();
    const bool refused = completions ? script.empty() : outcome == vexa::OptionsOutcome::Usage;
    if (refused) {
        Require(answered.status == vexa::kExitFailed && answered.written.empty(),
                "a command line refused writes nothing, with status 2");
        Require(
            answered.said.rfind(name + ": ", 0) == 0 && answered.said.find('\n') == answered.said.size() - 1,
            "a command line refused is told in one line with the program's name");
        if (!completions)
            Require(answered.said == vexa::UsageErrorLine(program.name, error),
                    "the usage error is the one read");
        return;
    }
    Require(answered.status == vexa::kExitDone && answered.said.empty(),
            "an answer ends with status 0 and nothing on standard error");
    if (outcome == vexa::OptionsOutcome::Version && !completions) {
        Require(answered.written.rfind(name + " ", 0) == 0 &&
                    answered.written.find('\n') == answered.written.size() - 1 &&
                    answered.written.size() > name.size() + 2,
                "the version is one line, the program's name and its release");
        return;
    }
    const std::string& expected = completions ? script : vexa::ToolHelpText(program);
    Require(answered.written == expected, "the help and the scripts are the ones the declarations make");
    for (const std::string& option : vexa::ToolOptionNames(program)) {
        // Fish names a long option without its dashes, a short one by its
        // letter.
        const std::string shown = completions ? option.substr(option.rfind('-') + 1) : option;
        Require(expected.find(shown) != std::string::npos, "the help and the scripts name every option");
    }
}

}  // namespace vexa_fuzz
