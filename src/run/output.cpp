#include "run/output.h"

#include "platform/platform.h"

namespace vexa {

void FlushOutput(Output& out) {
    if (out.capture != nullptr) {
        out.capture->append(out.pending);
    } else if (!out.failed && !out.pending.empty()) {
        // After the first failed or short write nothing more is attempted:
        // a half-written report must not be continued further down a stream.
        if (!WriteStandardOutput(out.pending.data(), out.pending.size())) out.failed = true;
    }
    out.pending.clear();
}

void WriteText(Output& out, std::string_view text) {
    if (out.pending.capacity() < kOutputBlockSize) out.pending.reserve(kOutputBlockSize);
    while (!text.empty()) {
        const std::size_t room = kOutputBlockSize - out.pending.size();
        const std::size_t part = text.size() < room ? text.size() : room;
        out.pending.append(text.data(), part);
        text.remove_prefix(part);
        if (out.pending.size() == kOutputBlockSize) FlushOutput(out);
    }
}

void EndLine(Output& out) { WriteText(out, std::string_view("\r\n", 2)); }

}  // namespace vexa
