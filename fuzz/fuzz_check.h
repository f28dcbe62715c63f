// What the fuzz targets share to check what they read back: the abort on a
// broken invariant, and readers of the scanner's CSV and hex fields.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace vexa_fuzz {

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken invariant: %s\n", what);
    std::abort();
}

// The input cut at its NUL bytes, as a command line's arguments.
inline std::vector<std::string> ArgumentsAtNul(std::string_view bytes) {
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t k = 0; k <= bytes.size(); ++k) {
        if (k == bytes.size() || bytes[k] == '\0') {
            args.emplace_back(bytes.substr(start, k - start));
            start = k + 1;
        }
    }
    return args;
}

// Reads one CSV field back at `at`, as RFC 4180 says.
inline std::string ReadCsvField(const std::string& row, std::size_t& at) {
    std::string field;
    if (at < row.size() && row[at] == '"') {
        ++at;
        for (;;) {
            Require(at < row.size(), "a quoted CSV field is closed");
            if (row[at] == '"') {
                if (at + 1 < row.size() && row[at + 1] == '"') {
                    field += '"';
                    at += 2;
                    continue;
                }
                ++at;
                break;
            }
            field += row[at++];
        }
        return field;
    }
    while (at < row.size() && row[at] != ',' && row[at] != '\n') field += row[at++];
    return field;
}

inline std::string BytesOfHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t k = 0; k + 1 < hex.size(); k += 2)
        bytes += static_cast<char>(std::strtoul(hex.substr(k, 2).c_str(), nullptr, 16));
    return bytes;
}

}  // namespace vexa_fuzz
