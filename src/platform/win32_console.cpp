// Command line and standard output on Windows.
#include <windows.h>

#include "platform/platform.h"

namespace vexa {
namespace {

HANDLE StandardOutput() {
    static HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
    return handle;
}

}  // namespace

void PrepareOutput() {
    // Errors of the system must never show a dialog box; a failed write is
    // only a failed write.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    StandardOutput();
}

std::string ArgumentText(int /*argc*/, char** /*argv*/) {
    // The raw command line, cut the same way whatever the C runtime made of it.
    const char* line = GetCommandLineA();
    return CutArgumentText(line != nullptr ? line : "");
}

bool WriteStandardOutput(const char* data, std::size_t size) {
    // Raw bytes to the handle: no text-mode translation of line ends.
    const HANDLE out = StandardOutput();
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    while (size > 0) {
        const DWORD part = size > 0x10000000u ? 0x10000000u : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!WriteFile(out, data, part, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

}  // namespace vexa
