// The machines the companion programs name: in a line's name ("x86-64"),
// and as an option takes them ("x64").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// A machine's name for a line; a machine of no name is "machine 1234h".
std::string LineMachineName(std::uint16_t machine);
// The machine that an option names: a short name, any case, or a hex number
// with an "h" after it or "0x" before it. False for anything else.
bool MachineOfOption(std::string_view text, std::uint16_t& machine);
// The short names an option takes, for the message of a bad one.
std::string MachineOptionNames();

}  // namespace vexa
