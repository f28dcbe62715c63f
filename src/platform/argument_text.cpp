// The cut of a raw command line, shared by every platform: pure text work
// on what the platform hands over.
#include "platform/platform.h"

namespace vexa {

std::string CutArgumentText(std::string_view line) {
    std::size_t i = 0;
    if (!line.empty() && line[0] == '"') {
        // A quoted program name runs up to and including the next quote.
        const std::size_t close = line.find('"', 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
        while (i < line.size() && line[i] == ' ') ++i;
    } else if (!line.empty() && line[0] == ' ') {
        while (i < line.size() && line[i] == ' ') ++i;
    } else {
        // The name ends at the first space or control byte; only spaces
        // after it are skipped, a tab or other control byte is kept.
        while (i < line.size() && static_cast<unsigned char>(line[i]) > 0x20) ++i;
        if (i < line.size() && line[i] == ' ') {
            while (i < line.size() && line[i] == ' ') ++i;
        }
    }
    return std::string(line.substr(i));
}

}  // namespace vexa
