// Conversion of a userdb signature database ("[Name]" sections with
// "signature = ..." and "ep_only = ..." lines) into signature file lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa {

struct Conversion {
    std::string lines;                // the signature file, CR LF line ends
    std::size_t converted = 0;        // entries written
    std::size_t loosened = 0;         // of those, entries with nibble wildcards widened to ??
    std::size_t not_entry_point = 0;  // skipped: ep_only = false
    std::size_t malformed = 0;        // skipped: missing or unreadable fields
};

// A name as one signature file name: commas, CR, LF and 1Ah become spaces
// or semicolons, a leading "#" would make a comment and is rewritten.
std::string SignatureName(std::string_view name);

Conversion ConvertUserDb(std::string_view text);

}  // namespace vexa
