/*
 * Strips spaces and double quotes, in any mix, from both ends; text made only of them becomes an
 * empty string.
 */
#include "run/run.h"

namespace vexa {

std::string TrimFileName(std::string_view text) {
    const auto removed = [](char ch) { return ch == ' ' || ch == '"'; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && removed(text[first])) ++first;
    while (last > first && removed(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

}  // namespace vexa
