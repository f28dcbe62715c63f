/*
 * Moves buffered text out in blocks, to the capture string if one is set, else to standard output.
 * A failed write or closed pipe sets `stopped`, after which later bytes are discarded.
 * FinishOutput comes last, flushing the remainder before the close.
 */
#include "output/output.h"

#include "platform/platform.h"

namespace vexa {

namespace {

void Stop(Output& out, WriteOutcome outcome, std::string& reason) {
    out.stopped = true;
    // A closed pipe sets only `stopped`, so FinishOutput still returns true.
    if (outcome != WriteOutcome::Failed) return;
    out.failed = true;
    out.reason = reason;
}

}  // namespace

void FlushOutput(Output& out) {
    if (out.capture != nullptr) {
        out.capture->append(out.buffer, out.used);
    } else if (!out.stopped && out.used > 0) {
        // After the first failed write nothing more is attempted: a
        // half-written report must not be continued further down a stream.
        std::string reason;
        const WriteOutcome outcome = WriteStandardOutput(out.buffer, out.used, reason);
        if (outcome != WriteOutcome::Written) Stop(out, outcome, reason);
    }
    // Emptied even when the bytes were dropped, so writers find room again.
    out.used = 0;
}

bool FinishOutput(Output& out) {
    FlushOutput(out);
    if (out.capture == nullptr && !out.stopped) {
        std::string reason;
        const WriteOutcome outcome = CloseStandardOutput(reason);
        if (outcome != WriteOutcome::Written) Stop(out, outcome, reason);
    }
    return !out.failed;
}

void WriteTextInBlocks(Output& out, std::string_view text) {
    while (!text.empty()) {
        const std::size_t room = kOutputBlockSize - out.used;
        // With 65530 bytes used and 10 to write, 6 complete the block and 4 follow after the
        // flush.
        const std::size_t part = text.size() < room ? text.size() : room;
        std::memcpy(out.buffer + out.used, text.data(), part);
        out.used += part;
        text.remove_prefix(part);
        if (out.used == kOutputBlockSize) FlushOutput(out);
    }
}

}  // namespace vexa
