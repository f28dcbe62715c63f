// The seam through which tests make a chosen file read fail, shared by the
// platform twins. Without a failing call set it only counts.
#include "platform/platform.h"

namespace vexa {
namespace {

// One count per thread: vexa-scan reads files on many threads at once, and
// a test counts the reads of its own thread.
thread_local std::int64_t g_read_calls = 0;
thread_local std::int64_t g_failing_call = 0;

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

}  // namespace vexa
