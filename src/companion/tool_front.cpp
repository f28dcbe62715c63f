/*
 * Turns a program's declared table of options into its parsed command line, its help text and its
 * completion scripts for bash, zsh and fish. RunTool calls PrepareTool first, answers a completion
 * request next, and only then parses; an outcome other than Run ends in AnswerTool. Text for
 * standard output goes through the ToolOutput and is finished by FinishOut, whose result is the
 * exit status, while usage errors go to standard error. In each KnownOption the alias and the
 * value may be null, but the name and the help are read unchecked.
 */
#include "companion/tool_front.h"

#include <cstring>

#include "platform/tool_io.h"

namespace vexa {
namespace {

// The column where the help text of an option begins, after two spaces.
constexpr std::size_t kHelpColumn = 19;

bool Named(const KnownOption& option, const char* name) { return std::strcmp(option.name, name) == 0; }

// An option's help on one line, for the shells' descriptions.
std::string OneLine(const KnownOption& option) {
    std::string text = option.help;
    for (char& ch : text) ch = ch == '\n' ? ' ' : ch;
    return text;
}

// A value that names a file is completed with the files.
bool TakesFile(const KnownOption& option) {
    return option.value != nullptr && std::strcmp(option.value, "FILE") == 0;
}

// The program's name as a shell function's: "vexa-scan" is "_vexa_scan".
std::string FunctionName(const ToolProgram& program) {
    std::string name = "_";
    for (const char* ch = program.name; *ch != '\0'; ++ch) name += *ch == '-' ? '_' : *ch;
    return name;
}

// Text inside single quotes, for a shell that takes '\'' as a quote in it.
std::string SingleQuoted(const std::string& text) {
    std::string quoted = "'";
    // A quote can't be escaped inside single quotes, so the string is closed, an escaped quote
    // written and the string opened again: it's becomes 'it'\''s'.
    for (const char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Each name and alias goes into `words`, parted by spaces for compgen -W; those that take a value
// also go into `files` or `values`, joined by | as the pattern of a case branch. An option
// --output with alias -o and value FILE adds "--output|-o" to `files`.
std::string BashScript(const ToolProgram& program) {
    std::string files, values, words;
    for (std::size_t k = 0; k < program.option_count; ++k) {
        const KnownOption& option = program.options[k];
        for (const char* name : {option.name, option.alias}) {
            if (name == nullptr) continue;
            words += words.empty() ? "" : " ";
            words += name;
            if (option.value == nullptr) continue;
            std::string& list = TakesFile(option) ? files : values;
            list += list.empty() ? "" : "|";
            list += name;
        }
    }
    const std::string function = FunctionName(program);
    std::string text = "# bash completion for " + std::string(program.name) + "\n" + function + "() {\n" +
                       "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n" +
                       "    case $prev in\n";
    // An empty list gets no branch, since a case branch without a pattern is a syntax error in
    // bash.
    if (!files.empty()) text += "        " + files + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
    if (!values.empty()) text += "        " + values + ") COMPREPLY=(); return ;;\n";
    text +=
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W '" +
        words +
        "' -- \"$cur\"))\n"
        "    else\n"
        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "    fi\n"
        "}\n"
        "complete -o filenames -F " +
        function + " " + program.name + "\n";
    return text;
}

// A description in zsh's brackets: the brackets and colons escaped.
std::string ZshDescription(const std::string& text) {
    std::string escaped;
    for (const char ch : text) {
        if (ch == '[' || ch == ']' || ch == ':' || ch == '\\') escaped += '\\';
        escaped += ch;
    }
    return escaped;
}

std::string ZshScript(const ToolProgram& program) {
    std::string text = "#compdef " + std::string(program.name) + "\n" + "_arguments -s -S \\\n";
    for (std::size_t k = 0; k < program.option_count; ++k) {
        const KnownOption& option = program.options[k];
        const std::string about = "[" + ZshDescription(OneLine(option)) + "]";
        std::string value;
        if (option.value != nullptr)
            value = std::string(":") + option.value + (TakesFile(option) ? ":_files" : ": ");
        // Every option may be given again; the long one takes its value
        // after "=" or as the next word, a short one also attached.
        for (const char* name : {option.name, option.alias}) {
            if (name == nullptr) continue;
            std::string argument = "*";
            argument += name;
            // `name` is a copy of one of the two pointers, so comparing pointers tells the alias
            // apart. For --jobs and -j with value N the arguments begin with *--jobs= and *-j+.
            if (option.value != nullptr) argument += name == option.alias ? "+" : "=";
            argument += about;
            argument += value;
            text += "  " + SingleQuoted(argument) + " \\\n";
        }
    }
    // This argument has no trailing backslash, so it must come last: it ends the _arguments
    // command.
    text += "  '*:path:_files'\n";
    return text;
}

std::string FishScript(const ToolProgram& program) {
    std::string text = "# fish completion for " + std::string(program.name) + "\n";
    for (std::size_t k = 0; k < program.option_count; ++k) {
        const KnownOption& option = program.options[k];
        text += "complete -c " + std::string(program.name);
        // fish takes the names without their dashes, so the alias must begin with one dash and the
        // name with two: -j gives -s j and --jobs gives -l jobs.
        if (option.alias != nullptr) text += " -s " + std::string(option.alias + 1);
        text += " -l " + std::string(option.name + 2);
        if (option.value != nullptr) text += TakesFile(option) ? " -r -F" : " -r -f";
        std::string about;
        for (const char ch : OneLine(option)) {
            // fish takes backslash escapes inside single quotes, so a backslash itself has to be
            // doubled and SingleQuoted isn't used.
            if (ch == '\'' || ch == '\\') about += '\\';
            about += ch;
        }
        text += " -d '" + about + "'\n";
    }
    return text;
}

}  // namespace

OptionsOutcome ReadToolArguments(const ToolProgram& program, const std::vector<std::string>& args,
                                 std::vector<CommandItem>& items, std::string& error) {
    // Parsed into a list of its own, so a usage error leaves `items` as the caller had it; Help
    // and Version return partway, with the items gathered so far.
    std::vector<CommandItem> read;
    if (!ParseCommandLine(args, program.options, program.option_count, read, error))
        return OptionsOutcome::Usage;
    items.clear();
    bool named = !program.first_argument_names;
    for (CommandItem& item : read) {
        if (item.option >= 0) {
            const KnownOption& option = program.options[item.option];
            if (Named(option, "--help")) return OptionsOutcome::Help;
            if (Named(option, "--version")) return OptionsOutcome::Version;
            // Only arguments after this option are affected, as the items are taken in order. The
            // default index of -1 matches nothing, since options here are 0 or more.
            if (item.option == program.name_waived_by) named = true;
            items.push_back(std::move(item));
        } else if (!named) {
            named = true;
            items.push_back(std::move(item));
        } else {
            for (std::string& path : ExpandArgumentPatterns({item.value}))
                items.push_back(CommandItem{-1, path});
        }
    }
    return OptionsOutcome::Run;
}

std::string ToolHelpText(const ToolProgram& program) {
    std::string text = program.usage;
    for (std::size_t k = 0; k < program.option_count; ++k) {
        const KnownOption& option = program.options[k];
        std::string shown = option.name;
        if (option.alias != nullptr) shown += std::string(", ") + option.alias;
        if (option.value != nullptr) shown += std::string(" ") + option.value;
        // The test keeps the unsigned subtraction from wrapping and leaves at least one space
        // before the help. "--jobs, -j N" has 12 characters and gets 7 spaces; 19 or more get one.
        text += "  " + shown + std::string(shown.size() < kHelpColumn ? kHelpColumn - shown.size() : 1, ' ');
        for (const char* ch = option.help; *ch != '\0'; ++ch) {
            text += *ch;
            // The 2 is for the spaces before the option, so further lines start in the help's own
            // column.
            if (*ch == '\n') text += std::string(kHelpColumn + 2, ' ');
        }
        text += '\n';
    }
    return text + program.closing;
}

std::vector<std::string> ToolOptionNames(const ToolProgram& program) {
    std::vector<std::string> names;
    for (std::size_t k = 0; k < program.option_count; ++k) {
        names.emplace_back(program.options[k].name);
        if (program.options[k].alias != nullptr) names.emplace_back(program.options[k].alias);
    }
    return names;
}

std::string CompletionScript(const ToolProgram& program, const std::string& shell) {
    if (shell == "bash") return BashScript(program);
    if (shell == "zsh") return ZshScript(program);
    if (shell == "fish") return FishScript(program);
    return {};
}

void PrepareTool(const ToolProgram& program) {
    PrepareToolStreams();
    GuardAllocations(program.name, kExitFailed);
    if (program.keeps_memory_reserve) KeepMemoryReserve();
}

int AnswerTool(const ToolProgram& program, OptionsOutcome outcome, const std::string& error,
               ToolOutput& out) {
    switch (outcome) {
        case OptionsOutcome::Help: WriteOut(out, ToolHelpText(program)); break;
        case OptionsOutcome::Version:
            WriteOut(out, std::string(program.name) + " " + VEXA_RELEASE + "\n");
            break;
        case OptionsOutcome::Usage:
        // RunTool doesn't come here with Run; a caller that did would get a usage error. Nothing
        // was written to `out`, so FinishOut isn't needed.
        case OptionsOutcome::Run: WriteStandardError(UsageErrorLine(program.name, error)); return kExitFailed;
    }
    return FinishOut(out, kExitDone);
}

bool AsksForCompletions(const std::vector<std::string>& args) {
    // Exactly two arguments, so RunTool may read args[1]; a longer line goes to the program's own
    // parse.
    return args.size() == 2 && args[0] == "--completions";
}

int AnswerCompletions(const ToolProgram& program, const std::string& shell, ToolOutput& out) {
    const std::string script = CompletionScript(program, shell);
    if (script.empty()) {
        WriteStandardError(UsageErrorLine(program.name, "--completions takes bash, zsh or fish"));
        return kExitFailed;
    }
    WriteOut(out, script);
    return FinishOut(out, kExitDone);
}

}  // namespace vexa
