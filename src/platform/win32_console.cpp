// Command line and standard output on Windows.
#include <windows.h>

#include <cerrno>

#include "platform/platform.h"
#include "platform/tool_io.h"
#include "platform/win32_text.h"

namespace vexa {
namespace {

HANDLE StandardOutput() { return GetStdHandle(STD_OUTPUT_HANDLE); }

bool IsClosedPipe(DWORD error) { return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA; }

}  // namespace

void PrepareOutput() {
    // Errors of the system must never show a dialog box; a failed write is
    // only a failed write.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
}

std::string ArgumentText(int /*argc*/, char** /*argv*/) {
    // The raw command line, cut the same way whatever the C runtime made of it.
    const char* line = GetCommandLineA();
    return CutArgumentText(line != nullptr ? line : "");
}

WriteOutcome WriteToHandle(std::intptr_t handle, const char* data, std::size_t size, std::string& reason) {
    // Raw bytes to the handle: no text-mode translation of line ends.
    const HANDLE out = reinterpret_cast<HANDLE>(handle);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        // No stream at all (a closed one), worded as on POSIX systems.
        reason = ReasonOfErrorNumber(EBADF);
        return WriteOutcome::Failed;
    }
    while (size > 0) {
        const DWORD part = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(out, data, part, &written, nullptr)) {
            const DWORD error = GetLastError();
            if (IsClosedPipe(error)) return WriteOutcome::PipeClosed;
            reason = ReasonOf(error);
            return WriteOutcome::Failed;
        }
        if (written == 0) {
            reason = ReasonOf(ERROR_WRITE_FAULT);
            return WriteOutcome::Failed;
        }
        data += written;
        size -= written;
    }
    return WriteOutcome::Written;
}

WriteOutcome WriteStandardOutput(const char* data, std::size_t size, std::string& reason) {
    return WriteToHandle(reinterpret_cast<std::intptr_t>(StandardOutput()), data, size, reason);
}

WriteOutcome CloseStandardOutput(std::string& reason) {
    // Every write was checked; the handle closes with the process, and
    // nothing waits for the disk.
    (void)reason;
    return WriteOutcome::Written;
}

}  // namespace vexa
