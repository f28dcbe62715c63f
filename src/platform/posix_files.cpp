// Files and directory search on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstring>
#include <string_view>

#include "platform/direct_files.h"
#include "platform/long_paths.h"
#include "platform/name_pattern.h"
#include "platform/platform.h"

namespace vexa {

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // The last star seen and the name byte it was tried against: when a
    // later byte fails, that star takes one byte more and matching resumes.
    // A star is a wildcard before it is anything else, so a "*" in the name
    // never uses it up as a plain byte.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

namespace {

thread_local const DirectFileWays* g_direct_ways = nullptr;

// A plain file is anything but a directory, symbolic links followed; a
// dangling link or a link loop is not there at all. A path of any length.
bool IsPlainEntry(const std::string& path) {
    struct stat info;
    return AtPlace(path,
                   [&](int folder, const char* name) { return fstatat(folder, name, &info, 0) == 0; }) &&
           !S_ISDIR(info.st_mode);
}

}  // namespace

void SetDirectFileWays(const DirectFileWays* ways) { g_direct_ways = ways; }

const DirectFileWays* DirectFileWaysOfThread() { return g_direct_ways; }

bool HasPlainEntry(const std::string& name) {
    std::string pattern = name;
    if (!pattern.empty() && pattern.back() == '/') pattern += '*';
    const std::size_t slash = pattern.rfind('/');
    const std::string base = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (base.find_first_of("*?") == std::string::npos) return IsPlainEntry(pattern);

    // Wildcards only count in the last component; the directory part is
    // taken literally.
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : pattern.substr(0, slash);
    DIR* dir = OpenFolder(directory);
    if (dir == nullptr) return false;
    bool found = false;
    while (!found) {
        const dirent* entry = readdir(dir);
        if (entry == nullptr) break;
        const std::string_view entry_name(entry->d_name);
        if (entry_name == "." || entry_name == "..") continue;
        if (!MatchesPattern(base, entry_name)) continue;
        found = IsPlainEntry(directory + "/" + std::string(entry_name));
    }
    closedir(dir);
    return found;
}

bool OpenFileForReading(const std::string& name, FileSharing /*sharing*/, PlatformFile& file) {
    // POSIX has no mandatory sharing modes; both kinds of open are plain
    // read-only opens. Anything but a regular file is refused before it is
    // opened, so no device is touched and no FIFO can block. A path of any
    // length: a long one is looked at and opened in the folder that holds
    // its last part.
    struct stat info;
    int fd = -1;
    const bool opened = AtPlace(name, [&](int folder, const char* leaf) {
        if (fstatat(folder, leaf, &info, 0) != 0 || !S_ISREG(info.st_mode)) return false;
        fd = openat(folder, leaf, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        return fd >= 0;
    });
    if (!opened) return false;
    // The entry may have been replaced since the stat.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return false;
    }
    file.handle = fd;
    file.open = true;
    file.length_at_open = static_cast<std::int64_t>(info.st_size);
    return true;
}

std::int64_t FileLength(const PlatformFile& file) {
    if (file.open && file.direct) {
        FileIdentity identity;
        return g_direct_ways->identify(file, identity) ? identity.size : -1;
    }
    struct stat info;
    if (!file.open || fstat(static_cast<int>(file.handle), &info) != 0) return -1;
    return static_cast<std::int64_t>(info.st_size);
}

std::int64_t ReadFileAt(const PlatformFile& file, std::int64_t offset, std::uint8_t* buffer,
                        std::size_t size) {
    if (ReadCallFails() || !file.open || offset < 0) return -1;
    if (file.direct) return g_direct_ways->read(file, offset, buffer, size);
    std::size_t total = 0;
    while (total < size) {
        const ssize_t got = pread(static_cast<int>(file.handle), buffer + total, size - total,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(total)));
        if (got < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(total);
}

void CloseFile(PlatformFile& file) {
    if (!file.open) return;
    if (file.direct) {
        g_direct_ways->close(file);
    } else {
        close(static_cast<int>(file.handle));
    }
    file.open = false;
    file.handle = -1;
    file.length_at_open = -1;
    file.direct = false;
}

}  // namespace vexa
