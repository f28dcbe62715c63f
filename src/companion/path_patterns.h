// Patterns on paths, for choosing the files of a walk: "*" is any run of
// bytes but "/", "**" as a whole part of the pattern any run of parts, "?"
// one byte but "/", "[abc]", "[a-z]" and "[!a-z]" (or "[^a-z]") one byte of
// a class, and "\" makes the byte after it stand for itself. A pattern
// without "/" is matched against the last part of the path (the name of
// the file or folder), one with "/" against the whole path as written.
#pragma once

#include <cstddef>
#include <string_view>

namespace vexa {

bool MatchesPathPattern(std::string_view pattern, std::string_view path);

// Whether the class that "[" at pattern[at] opens is closed; one that is
// not is matched as a "[" that stands for itself.
[[nodiscard]] bool PathPatternClassCloses(std::string_view pattern, std::size_t at);

}  // namespace vexa
