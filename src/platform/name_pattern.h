// The wildcard match of a file name, as the POSIX twin's directory search
// does it (the Windows twin leaves matching to the system).
#pragma once

#include <string_view>

namespace vexa {

// "*" matches any run of bytes (also empty, also a leading dot), "?" exactly
// one byte; every other byte, "[" and "\" among them, stands for itself.
// A "*" of the pattern is always a wildcard, even where the name holds a
// "*" too.
[[nodiscard]] bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace vexa
