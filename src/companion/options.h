// The companion programs' one option parser: "--name value" and
// "--name=value" alike, short aliases, "--" ends the options and "-" is an
// argument (standard input). The items keep the command line's order, so
// that a program can give an option meaning for the arguments after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// Each option once: its names, the value it takes and its line of --help
// (a "\n" in it goes on in the column of the text).
struct KnownOption {
    const char* name;   // "--json"
    const char* alias;  // "-q", or nullptr
    const char* value;  // the value's name in --help ("FILE"), or nullptr: it takes none
    const char* help;
};

// What a command line asks for: a run, the help, the version, or nothing
// but a usage error.
enum class OptionsOutcome { Run, Help, Version, Usage };

// One item of the command line: an option (its index among the options known, and
// its value), or an argument (option -1, the argument as `value`).
struct CommandItem {
    int option = -1;
    std::string value;
};

// Reads the arguments after the program's name. False with the one line
// that says what is wrong: an unknown option, a value missing (named as
// --help names it: "--check needs FILE") or given to an option that takes
// none.
[[nodiscard]] bool ParseCommandLine(const std::vector<std::string>& args, const KnownOption* options,
                                    std::size_t option_count, std::vector<CommandItem>& items,
                                    std::string& error);

// A whole decimal number from `least` to `most`, digits only.
[[nodiscard]] bool ParseWholeNumber(std::string_view text, std::uint64_t least, std::uint64_t most,
                                    std::uint64_t& value);

// Standard input is read once, whole, by one option only: false, with the
// usage error, when `--signatures -` and `--from-list -` (or two of the
// latter) would both read it.
[[nodiscard]] bool StandardInputReadOnce(const std::string& signatures, const std::vector<std::string>& lists,
                                         std::string& error);

// A usage error as the programs print it: one line that names the fault and
// points to the help, instead of the whole help.
std::string UsageErrorLine(std::string_view program, std::string_view error);

}  // namespace vexa
