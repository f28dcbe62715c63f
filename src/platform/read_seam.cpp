// The seams through which tests make a chosen file read or thread start
// fail, shared by the platform twins. Without a failing call set they only
// count.
#include <atomic>

#include "platform/platform.h"
#include "platform/tool_io.h"

namespace vexa {
namespace {

// One count per thread: vexa-scan reads files on many threads at once, and
// a test counts the reads of its own thread.
thread_local std::int64_t g_read_calls = 0;
thread_local std::int64_t g_failing_call = 0;
// Threads are started from more than one thread of a run.
std::atomic<std::int64_t> g_thread_starts{0};
std::atomic<std::int64_t> g_failing_start{0};

}  // namespace

void FailReadCall(std::int64_t failing_call) {
    g_read_calls = 0;
    g_failing_call = failing_call;
}

std::int64_t ReadCallsSoFar() { return g_read_calls; }

bool ReadCallFails() {
    ++g_read_calls;
    return g_read_calls == g_failing_call;
}

void FailThreadStartsFrom(std::int64_t failing_start) {
    g_thread_starts = 0;
    g_failing_start = failing_start;
}

bool ThreadStartFails() {
    const std::int64_t start = ++g_thread_starts;
    const std::int64_t failing = g_failing_start;
    return failing > 0 && start >= failing;
}

}  // namespace vexa
