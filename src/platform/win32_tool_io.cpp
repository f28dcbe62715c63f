// The companion programs' checked streams, written and whole-read files and
// threads on Windows: the wide-character API with the walk's long paths.
#include <windows.h>
// After windows.h, which they need.
#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/tool_io.h"
#include "platform/win32_text.h"

namespace vexa {
namespace {

// Appends to `text` from the handle's current position without asking for a length, so pipes work
// too. The callers clear `text` first; after a failure it keeps what was read until then.
bool ReadToEnd(HANDLE handle, std::string& text, std::string& reason) {
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handle, buffer, sizeof buffer, &got, nullptr)) {
            const DWORD error = GetLastError();
            if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return true;  // the writer is done
            reason = ReasonOf(error);
            return false;
        }
        // A disk file tells its end by a successful read of nothing, where a pipe fails with
        // ERROR_BROKEN_PIPE.
        if (got == 0) return true;
        text.append(buffer, got);
    }
}

// Carries two values through the single pointer that _beginthreadex passes on. StartThread
// allocates it; RunThread frees it, or StartThread when no thread came to be.
struct ThreadStart {
    void (*work)(void*);
    void* argument;
};

unsigned __stdcall RunThread(void* start) {
    // Copied and freed before the work begins, so the allocation does not last as long as the
    // thread.
    const ThreadStart what = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    what.work(what.argument);
    return 0;
}

}  // namespace

std::string ReasonOfErrorNumber(int error) {
    char buffer[256] = {};
    if (strerror_s(buffer, sizeof buffer, error) != 0) return "Unknown error";
    return buffer;
}

bool BackslashSeparates() { return true; }

// Changing single bytes is right for UTF-8, where 5Ch is never part of a longer character.
std::string SlashedPath(const std::string& path) {
    std::string slashed = path;
    for (char& ch : slashed) {
        if (ch == '\\') ch = '/';
    }
    return slashed;
}

// Joins the 32-bit halves the system gives: an index of high 1 and low 2 becomes 4294967298.
// `modified` counts 100-nanosecond ticks. On failure `identity` is left as it was.
bool IdentifyOpenFile(const PlatformFile& file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION about;
    if (!file.open || !GetFileInformationByHandle(reinterpret_cast<HANDLE>(file.handle), &about))
        return false;
    identity.device = about.dwVolumeSerialNumber;
    identity.inode = (static_cast<std::uint64_t>(about.nFileIndexHigh) << 32) | about.nFileIndexLow;
    identity.links = about.nNumberOfLinks;
    identity.size = static_cast<std::int64_t>((static_cast<std::uint64_t>(about.nFileSizeHigh) << 32) |
                                              about.nFileSizeLow);
    identity.modified =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(about.ftLastWriteTime.dwHighDateTime) << 32) |
                                  about.ftLastWriteTime.dwLowDateTime);
    return true;
}

bool IdentifyStandardOutput(FileIdentity& identity) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    if (output == INVALID_HANDLE_VALUE || output == nullptr || GetFileType(output) != FILE_TYPE_DISK)
        return false;
    // Only borrows the process's handle for the query, so it is not closed here.
    PlatformFile file;
    file.handle = reinterpret_cast<std::intptr_t>(output);
    file.open = true;
    return IdentifyOpenFile(file, identity);
}

namespace {

bool HasPattern(const std::string& arg) {
    const std::size_t last = arg.find_last_of("/\\:");
    return arg.find_first_of("*?", last == std::string::npos ? 0 : last + 1) != std::string::npos;
}

// The entries that `pattern` finds, as paths: the folder part with "/"
// for every separator, as the walk writes the names it finds.
std::vector<std::string> Matches(const std::string& pattern) {
    std::vector<std::string> found;
    const std::size_t last = pattern.find_last_of("/\\:");
    // The search returns bare names, so the folder part is put back before each: for `a\b\*.txt`
    // it is `a/b/`, and x.txt becomes `a/b/x.txt`.
    const std::string folder =
        last == std::string::npos ? std::string() : SlashedPath(pattern.substr(0, last + 1));
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileExW(WideOfUtf8(pattern).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return found;
    do {
        // In a do-while loop `continue` goes to the condition, so the search still moves on to the
        // next entry.
        if ((data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) continue;
        if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0) continue;
        found.push_back(folder + Utf8OfWide(data.cFileName));
    } while (FindNextFileW(search, &data));
    FindClose(search);
    // The order in which a search returns entries depends on the file system.
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// Arguments keep their order, and only the matches within one are sorted. A file that two patterns
// match is listed twice.
std::vector<std::string> ExpandArgumentPatterns(const std::vector<std::string>& args) {
    std::vector<std::string> expanded;
    for (const std::string& arg : args) {
        std::vector<std::string> found = HasPattern(arg) ? Matches(arg) : std::vector<std::string>{};
        if (found.empty()) {
            expanded.push_back(arg);
        } else {
            expanded.insert(expanded.end(), found.begin(), found.end());
        }
    }
    return expanded;
}

void PrepareToolStreams() {
    PrepareOutput();
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
}

bool CreateFileForWriting(const std::string& path, PlatformFile& file, std::string& reason) {
    // Others may read the file while it is written, but a second open for writing meets a sharing
    // violation.
    const HANDLE handle = CreateFileW(LongPath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    file.open = true;
    return true;
}

bool WriteFileAll(PlatformFile& file, const char* data, std::size_t size, std::string& reason) {
    // A file that is not open goes on as the invalid handle, so that WriteToHandle words the
    // failure.
    const std::intptr_t handle =
        file.open ? file.handle : reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    if (WriteToHandle(handle, data, size, reason) == WriteOutcome::Written) return true;
    // WriteToHandle reports a closed pipe by its outcome alone, without a reason.
    if (reason.empty()) reason = ReasonOf(ERROR_BROKEN_PIPE);
    return false;
}

// The file counts as closed before the system answers, so a failed close is not tried twice, and a
// second call returns true.
bool CloseWrittenFile(PlatformFile& file, std::string& reason) {
    if (!file.open) return true;
    const HANDLE handle = reinterpret_cast<HANDLE>(file.handle);
    file.open = false;
    file.handle = -1;
    if (!CloseHandle(handle)) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    const std::wstring wide = LongPath(path);
    // Asked before the open, which would refuse a folder with an access error that ReasonOf words
    // as "Permission denied". When the query itself fails, the open below supplies the reason.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        reason = "Is a directory";
        return false;
    }
    // Sharing writes lets a file be read that another program holds open for writing.
    const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        reason = ReasonOf(GetLastError());
        return false;
    }
    // A file, a pipe or a character device named (NUL, a console) is read
    // to its end, as the POSIX build reads /dev/null or a terminal.
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE && type != FILE_TYPE_CHAR) {
        CloseHandle(handle);
        reason = "Not a regular file";
        return false;
    }
    const bool read_all = ReadToEnd(handle, text, reason);
    CloseHandle(handle);
    return read_all;
}

bool ReadStandardInput(std::string& text, std::string& reason) {
    text.clear();
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return true;  // no input at all: nothing to read
    return ReadToEnd(in, text, reason);
}

std::size_t ProcessorsToRunOn() {
    // The processors of the process's affinity within its group; the
    // system's count where the mask cannot tell.
    DWORD_PTR process_mask = 0, system_mask = 0;
    std::size_t count = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process_mask, &system_mask) != 0) {
        // Each step clears the lowest set bit: 1011b, 1010b, 1000b, 0 gives a count of 3.
        for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    }
    // hardware_concurrency may itself return 0, hence the floor of 1 below.
    if (count == 0) count = std::thread::hardware_concurrency();
    return count > 0 ? count : 1;
}

// `thread` is reset first, so JoinThread after a failed start does nothing. `argument` is passed
// on as a bare pointer and must stay valid while the work uses it.
bool StartThread(void (*work)(void*), void* argument, PlatformThread& thread, std::string& reason) {
    thread = PlatformThread{};
    if (ThreadStartFails()) {
        reason = ReasonOf(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    auto* start = new ThreadStart{work, argument};
    // Unlike _beginthread, this leaves the handle open for the caller, which JoinThread needs to
    // wait on and close.
    const std::uintptr_t handle = _beginthreadex(nullptr, 0, RunThread, start, 0, nullptr);
    if (handle == 0) {
        // RunThread never ran, so the allocation is still owned here.
        delete start;
        reason = ReasonOfErrorNumber(errno);
        return false;
    }
    thread.handle = static_cast<std::intptr_t>(handle);
    thread.started = true;
    return true;
}

// Each started thread needs this call, which releases its handle. Clearing `started` makes a
// second call return at once instead of waiting on a closed handle.
void JoinThread(PlatformThread& thread) {
    if (!thread.started) return;
    const HANDLE handle = reinterpret_cast<HANDLE>(thread.handle);
    WaitForSingleObject(handle, INFINITE);
    CloseHandle(handle);
    thread.started = false;
}

}  // namespace vexa
