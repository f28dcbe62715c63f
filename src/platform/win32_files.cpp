// Files and directory search on Windows.
#include <windows.h>

#include <cstring>

#include "platform/platform.h"

namespace vexa {
namespace {

// Compared with the length before "*.*" is added, so a name of 256 bytes may grow to 259.
constexpr std::size_t kSearchNameLimit = 256;

// Any one of the three attribute bits is enough to skip an entry.
bool IsSkipped(const WIN32_FIND_DATAA& entry) {
    const DWORD skipped = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((entry.dwFileAttributes & skipped) != 0) return true;
    return std::strcmp(entry.cFileName, ".") == 0 || std::strcmp(entry.cFileName, "..") == 0;
}

HANDLE HandleOf(const PlatformFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

// An exclusive open meets a sharing violation whenever another process
// holds the file, and most often that process is another run of these
// programs reading the same signature file, which lets go within one pass
// over it. So a sharing violation is tried again, with growing pauses, for
// this long before the open counts as failed. A file held for longer still
// fails, as it would at once.
constexpr ULONGLONG kSharingWaitMs = 1000;
constexpr DWORD kLongestPauseMs = 32;

HANDLE OpenForReading(const std::string& name, FileSharing sharing) {
    const DWORD share = sharing == FileSharing::SharedReadWrite ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 1;
    for (;;) {
        const HANDLE handle = CreateFileA(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || sharing != FileSharing::Exclusive ||
            GetLastError() != ERROR_SHARING_VIOLATION || GetTickCount64() - start >= kSharingWaitMs) {
            return handle;
        }
        Sleep(pause);
        if (pause < kLongestPauseMs) pause *= 2;
    }
}

}  // namespace

bool HasPlainEntry(const std::string& name) {
    // A name longer than the search looks at is handed on whole, never cut
    // into a different name; the system then refuses it.
    std::string pattern = name;
    // "C:" becomes "C:*.*", a search of the current folder of that drive, and "C:\" becomes a
    // search of its root.
    if (pattern.size() <= kSearchNameLimit && !pattern.empty() &&
        (pattern.back() == ':' || pattern.back() == '\\')) {
        pattern += "*.*";
    }
    // c_str() would end at an embedded zero byte, and the search would then be for a different,
    // shorter name.
    if (pattern.find('\0') != std::string::npos) return false;
    WIN32_FIND_DATAA entry;
    const HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    bool found = false;
    do {
        // Skipped entries do not end the search; the first plain one does.
        found = !IsSkipped(entry);
    } while (!found && FindNextFileA(search, &entry));
    FindClose(search);
    return found;
}

bool OpenFileForReading(const std::string& name, FileSharing sharing, PlatformFile& file) {
    if (name.find('\0') != std::string::npos) return false;
    const HANDLE handle = OpenForReading(name, sharing);
    if (handle == INVALID_HANDLE_VALUE) return false;
    // Only files on a disk: no console, device or pipe, which could block.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        return false;
    }
    file.handle = reinterpret_cast<std::intptr_t>(handle);
    file.open = true;
    return true;
}

std::int64_t FileLength(const PlatformFile& file) {
    LARGE_INTEGER size;
    if (!file.open || !GetFileSizeEx(HandleOf(file), &size)) return -1;
    return static_cast<std::int64_t>(size.QuadPart);
}

std::int64_t ReadFileAt(const PlatformFile& file, std::int64_t offset, std::uint8_t* buffer,
                        std::size_t size) {
    // ReadCallFails comes first so that each call is counted, even one refused for a closed file
    // or a negative offset.
    if (ReadCallFails() || !file.open || offset < 0) return -1;
    std::size_t total = 0;
    while (total < size) {
        const std::uint64_t at = static_cast<std::uint64_t>(offset) + total;
        // The offset travels with each read in two halves, so the handle's current position does
        // not matter: 0x100000005 becomes Offset 5 and OffsetHigh 1.
        OVERLAPPED place{};
        place.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
        place.OffsetHigh = static_cast<DWORD>(at >> 32);
        const std::size_t left = size - total;
        // ReadFile takes a 32-bit count, so large reads go in pieces of at most 256 MiB: 600 MiB
        // is read as 256, 256 and 88.
        const DWORD part = left > 0x10000000u ? 0x10000000u : static_cast<DWORD>(left);
        DWORD got = 0;
        if (!ReadFile(HandleOf(file), buffer + total, part, &got, &place)) {
            // With an explicit offset, a read starting at or past the end is reported as this
            // error. It is the normal end, so the bytes gathered so far are returned.
            if (GetLastError() == ERROR_HANDLE_EOF) break;
            return -1;
        }
        if (got == 0) break;
        total += got;
    }
    return static_cast<std::int64_t>(total);
}

void CloseFile(PlatformFile& file) {
    if (!file.open) return;
    CloseHandle(HandleOf(file));
    file.open = false;
    file.handle = -1;
    file.length_at_open = -1;
}

}  // namespace vexa
