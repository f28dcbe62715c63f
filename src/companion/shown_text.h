// Names and texts as the companion programs show them in messages: a
// control byte (below 20h, and 7Fh) as \xNN, so that a CR or an escape
// sequence in a file name never reaches the terminal raw; every other byte,
// UTF-8 too, as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa {

std::string ShownText(std::string_view text);

// The same in double quotes, a quote or backslash inside escaped; past
// `most` bytes the text is cut and "..." follows the quotes.
constexpr std::size_t kShowWhole = static_cast<std::size_t>(-1);
std::string QuotedText(std::string_view text, std::size_t most = kShowWhole);

// "1 file", "2 files".
std::string Plural(std::size_t count, const char* one, const char* many);

}  // namespace vexa
