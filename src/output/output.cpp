#include "output/output.h"

#include "platform/platform.h"

namespace vexa {

void FlushOutput(Output& out) {
    if (out.capture != nullptr) {
        out.capture->append(out.buffer, out.used);
    } else if (!out.failed && out.used > 0) {
        // After the first failed or short write nothing more is attempted:
        // a half-written report must not be continued further down a stream.
        if (!WriteStandardOutput(out.buffer, out.used)) out.failed = true;
    }
    out.used = 0;
}

void WriteTextInBlocks(Output& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t room = kOutputBlockSize - out.used;
        const std::size_t part = text.size() < room ? text.size() : room;
        std::memcpy(out.buffer + out.used, text.data(), part);
        out.used += part;
        text.remove_prefix(part);
        if (out.used == kOutputBlockSize) FlushOutput(out);
    }
}

}  // namespace vexa
