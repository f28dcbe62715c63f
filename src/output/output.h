// The only way anything is printed: WriteText and EndLine into a small
// buffer that leaves through the platform in blocks.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace vexa {

// Large enough that a typical report leaves in one write, small enough that
// a report of megabytes never sits in memory.
constexpr std::size_t kOutputBlockSize = 65536;

struct Output {
    char buffer[kOutputBlockSize];  // bytes not yet handed on
    std::size_t used = 0;
    std::string* capture = nullptr;  // when set, the bytes go here instead of stdout
    bool stopped = false;            // a write failed or its reader went away: the rest is dropped
    bool failed = false;             // a write failed for another reason than a closed pipe
    std::string reason;              // the system's reason for that failure
};

void FlushOutput(Output& out);
// Flushes and hands standard output on for good. False when bytes were
// lost for another reason than a reader that went away (then `reason`).
[[nodiscard]] bool FinishOutput(Output& out);
void WriteTextInBlocks(Output& out, std::string_view text);

inline void WriteText(Output& out, std::string_view text) {
    // Most texts fit in what is left of the buffer: one copy.
    if (text.size() < kOutputBlockSize - out.used) {
        if (!text.empty()) std::memcpy(out.buffer + out.used, text.data(), text.size());
        out.used += text.size();
        return;
    }
    WriteTextInBlocks(out, text);
}

// WriteText of a short text (far shorter than the buffer) that the caller
// formats in place: gives room for `size` bytes, which the caller fills
// completely. Saves a copy for the rows of a large table.
inline char* WriteTextInPlace(Output& out, std::size_t size) {
    if (size >= kOutputBlockSize - out.used) FlushOutput(out);
    char* place = out.buffer + out.used;
    out.used += size;
    return place;
}

inline void EndLine(Output& out) { WriteText(out, std::string_view("\r\n", 2)); }

}  // namespace vexa
