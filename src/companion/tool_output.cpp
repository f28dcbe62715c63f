/*
 * Gathers text in `pending` and hands it on in blocks, either to `capture` or to standard output.
 * The first write that doesn't succeed sets `stopped`, after which text is dropped and WriteOut
 * and FlushOut give false. FinishOut must come last, or text still held is lost.
 */
#include "companion/tool_output.h"

#include "companion/exit_status.h"

namespace vexa {
namespace {

void Stop(ToolOutput& out, WriteOutcome outcome, const std::string& reason) {
    out.stopped = true;
    if (outcome != WriteOutcome::Failed) return;
    out.failed = true;
    Say(out, "cannot write the output: " + reason);
}

}  // namespace

bool FlushOut(ToolOutput& out) {
    if (out.stopped) {
        out.pending.clear();
        return false;
    }
    if (out.pending.empty()) return true;
    if (out.capture != nullptr) {
        *out.capture += out.pending;
        out.pending.clear();
        return true;
    }
    std::string reason;
    const WriteOutcome outcome = WriteStandardOutput(out.pending.data(), out.pending.size(), reason);
    // Cleared whatever the outcome, so a failed block is never sent twice.
    out.pending.clear();
    if (outcome != WriteOutcome::Written) Stop(out, outcome, reason);
    return !out.stopped;
}

bool WriteOut(ToolOutput& out, std::string_view text) {
    if (out.stopped) return false;
    out.pending.append(text.data(), text.size());
    return out.pending.size() < kToolBlockSize || FlushOut(out);
}

int FinishOut(ToolOutput& out, int status) {
    FlushOut(out);
    // After a stop the close is skipped, so a failure is told only once.
    if (!out.stopped && out.capture == nullptr) {
        std::string reason;
        const WriteOutcome outcome = CloseStandardOutput(reason);
        if (outcome != WriteOutcome::Written) Stop(out, outcome, reason);
    }
    return out.failed ? kExitFailed : status;
}

void Say(const ToolOutput& out, std::string_view text) {
    std::string line = out.program;
    line += ": ";
    line.append(text.data(), text.size());
    line += '\n';
    WriteStandardError(line);
}

}  // namespace vexa
