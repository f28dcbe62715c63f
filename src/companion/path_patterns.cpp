#include "companion/path_patterns.h"

#include <vector>

namespace vexa {
namespace {

// The class that starts at pattern[p] ("[" already seen at p): whether it
// holds `ch`, and where the pattern goes on. False when the class never
// closes, and "[" then stands for itself.
bool MatchClass(std::string_view pattern, std::size_t p, unsigned char ch, bool& holds, std::size_t& after) {
    std::size_t k = p + 1;
    const bool negated = k < pattern.size() && (pattern[k] == '!' || pattern[k] == '^');
    if (negated) ++k;
    bool found = false;
    bool first = true;
    while (k < pattern.size() && (first || pattern[k] != ']')) {
        first = false;
        unsigned char low = static_cast<unsigned char>(pattern[k]);
        if (low == '\\' && k + 1 < pattern.size()) low = static_cast<unsigned char>(pattern[++k]);
        ++k;
        unsigned char high = low;
        if (k + 1 < pattern.size() && pattern[k] == '-' && pattern[k + 1] != ']') {
            high = static_cast<unsigned char>(pattern[k + 1]);
            if (high == '\\' && k + 2 < pattern.size()) {
                high = static_cast<unsigned char>(pattern[k + 2]);
                ++k;
            }
            k += 2;
        }
        if (ch >= low && ch <= high) found = true;
    }
    if (k >= pattern.size()) return false;
    holds = found != negated;
    after = k + 1;
    return true;
}

// One part of the pattern against one part of the path: no "/" in either.
bool MatchPart(std::string_view pattern, std::string_view text) {
    std::size_t p = 0, t = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            const char c = pattern[p];
            if (c == '*') {
                star = ++p;
                resume = t;
                continue;
            }
            bool holds = false;
            std::size_t after = p + 1;
            if (c == '?') {
                holds = true;
            } else if (c == '[' &&
                       MatchClass(pattern, p, static_cast<unsigned char>(text[t]), holds, after)) {
                // holds and after are set
            } else if (c == '\\' && p + 1 < pattern.size()) {
                holds = pattern[p + 1] == text[t];
                after = p + 2;
            } else {
                holds = c == text[t];
            }
            if (holds) {
                p = after;
                ++t;
                continue;
            }
        }
        if (star == std::string_view::npos) return false;
        p = star;
        t = ++resume;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string_view> Parts(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = text.find('/', start);
        parts.push_back(text.substr(start, slash == std::string_view::npos ? slash : slash - start));
        if (slash == std::string_view::npos) return parts;
        start = slash + 1;
    }
}

// Parts from `p` against parts from `t`; "**" takes any number of parts.
// `tried` marks the pairs that failed, so each is tried once.
bool MatchParts(const std::vector<std::string_view>& pattern, std::size_t p,
                const std::vector<std::string_view>& text, std::size_t t, std::vector<bool>& tried) {
    const std::size_t key = p * (text.size() + 1) + t;
    if (tried[key]) return false;
    bool matched;
    if (p == pattern.size()) {
        matched = t == text.size();
    } else if (pattern[p] == "**") {
        matched = MatchParts(pattern, p + 1, text, t, tried) ||
                  (t < text.size() && MatchParts(pattern, p, text, t + 1, tried));
    } else {
        matched = t < text.size() && MatchPart(pattern[p], text[t]) &&
                  MatchParts(pattern, p + 1, text, t + 1, tried);
    }
    if (!matched) tried[key] = true;
    return matched;
}

}  // namespace

bool MatchesPathPattern(std::string_view pattern, std::string_view path) {
    if (pattern.find('/') == std::string_view::npos) {
        // The name: the last part of the path.
        const std::size_t slash = path.find_last_of('/');
        return MatchPart(pattern, slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    const std::vector<std::string_view> pattern_parts = Parts(pattern), path_parts = Parts(path);
    std::vector<bool> tried((pattern_parts.size() + 1) * (path_parts.size() + 1), false);
    return MatchParts(pattern_parts, 0, path_parts, 0, tried);
}

bool PathPatternClassCloses(std::string_view pattern, std::size_t at) {
    bool holds = false;
    std::size_t after = 0;
    return MatchClass(pattern, at, 0, holds, after);
}

}  // namespace vexa
