// Folder walking on POSIX systems: entries read through the folder's own
// descriptor, their kinds from the entry or from fstatat on that
// descriptor, and no link followed unless asked. A path longer than the
// system takes whole is reached part by part (long_paths.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "platform/direct_files.h"
#include "platform/long_paths.h"
#include "platform/platform.h"
#include "platform/tool_io.h"

namespace vexa {
namespace {

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    if (S_ISLNK(mode)) return EntryKind::Link;
    if (S_ISFIFO(mode)) return EntryKind::Fifo;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::Device;
    if (S_ISSOCK(mode)) return EntryKind::Socket;
    return EntryKind::Other;
}

// The kind the entry itself tells, or nothing (DT_UNKNOWN and the like).
bool KindOfEntry(unsigned char type, EntryKind& kind) {
    switch (type) {
        case DT_REG: kind = EntryKind::File; return true;
        case DT_DIR: kind = EntryKind::Directory; return true;
        case DT_LNK: kind = EntryKind::Link; return true;
        case DT_FIFO: kind = EntryKind::Fifo; return true;
        case DT_CHR:
        case DT_BLK: kind = EntryKind::Device; return true;
        case DT_SOCK: kind = EntryKind::Socket; return true;
        // A file system need not fill in the type. `kind` is left untouched here, and ListFolder
        // then asks fstatat.
        default: return false;
    }
}

// A failure that lasts only while other threads of the process hold what
// it ran short of: descriptors (EMFILE; ENFILE for the whole system) or
// memory, which makes the program use less from then on.
bool ShortOfResources(int error) {
    if (error == ENOMEM) NoteMemoryShort();
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// Set once a whole round of tries failed: what the process ran short of
// is not held by its own threads, and no later failure waits for it.
std::atomic<bool> g_waiting_is_fruitless{false};

// Tries `attempt` (true when it succeeded, else errno tells why) again
// while it fails for want of resources, waiting longer each time, for about
// a second in all: a file another thread holds is closed long before.
template <typename Attempt>
bool RetryWhileShort(Attempt attempt) {
    unsigned wait_us = 1000;
    for (int tries = 1;; ++tries) {
        if (attempt()) return true;
        const int error = errno;
        if (!ShortOfResources(error) || g_waiting_is_fruitless.load()) return false;
        if (tries == 12) {
            g_waiting_is_fruitless.store(true);
            return false;
        }
        usleep(wait_us);
        if (wait_us < 256000) wait_us *= 2;
        errno = error;
    }
}

}  // namespace

std::vector<std::string> ArgumentList(int argc, char** argv) {
    std::vector<std::string> list;
    for (int i = 1; i < argc; ++i) list.emplace_back(argv[i]);
    return list;
}

bool InspectPath(const std::string& path, bool follow, PathInfo& info, std::string& reason) {
    // No file has a name with a NUL byte (a list may hold one); the system
    // would take the bytes before it for the path.
    info.missing = false;
    if (path.find('\0') != std::string::npos) {
        reason = ReasonOfErrorNumber(ENOENT);
        info.missing = true;
        return false;
    }
    struct stat status;
    const auto look = [&](int folder, const char* name) {
        return fstatat(folder, name, &status, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    };
    // The folders on the way of a long path are opened, and may meet the
    // limit of open files.
    const bool looked = TakenWhole(path) ? look(AT_FDCWD, path.c_str())
                                         : RetryWhileShort([&] { return AtPlace(path, look); });
    if (!looked) {
        const int error = errno;
        reason = ReasonOfErrorNumber(error);
        info.missing = error == ENOENT || error == ENOTDIR;
        return false;
    }
    info.kind = KindOfMode(status.st_mode);
    info.device = static_cast<std::uint64_t>(status.st_dev);
    info.inode = static_cast<std::uint64_t>(status.st_ino);
    return true;
}

bool ListFolder(const std::string& path, std::vector<DirectoryEntry>& entries, std::string& reason) {
    entries.clear();
    DIR* dir = nullptr;
    if (!RetryWhileShort([&] { return (dir = OpenFolder(path)) != nullptr; })) {
        reason = ReasonOfErrorNumber(errno);
        return false;
    }
    const int fd = dirfd(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (entry == nullptr) {
            if (errno != 0) {
                reason = ReasonOfErrorNumber(errno);
                closedir(dir);
                return false;
            }
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        DirectoryEntry found;
        found.name = name;
        if (!KindOfEntry(entry->d_type, found.kind)) {
            struct stat status;
            found.kind = fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 ? KindOfMode(status.st_mode)
                                                                              : EntryKind::Other;
        }
        entries.push_back(std::move(found));
    }
    closedir(dir);
    return true;
}

bool OpenFileAtPath(const std::string& path, bool follow, PlatformFile& file, std::string& reason) {
    // The ways past the table open a path taken whole.
    const DirectFileWays* ways = DirectFileWaysOfThread();
    if (ways != nullptr && TakenWhole(path)) {
        const DirectOpen done = ways->open(path, follow, file, reason);
        if (done != DirectOpen::NotTaken) return done == DirectOpen::Opened;
    }
    // O_NONBLOCK: should the entry have become a FIFO since it was listed,
    // the open returns at once and the check below refuses it.
    const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    int fd = -1;
    const auto open_file = [&](int folder, const char* name) {
        return (fd = openat(folder, name, flags)) >= 0;
    };
    if (!RetryWhileShort([&] { return AtPlace(path, open_file); })) {
        reason = ReasonOfErrorNumber(errno);
        return false;
    }
    struct stat status;
    const bool stated = fstat(fd, &status) == 0;
    if (!stated || !S_ISREG(status.st_mode)) {
        // A folder is told in the system's words, as every program says it.
        reason = stated && S_ISDIR(status.st_mode) ? ReasonOfErrorNumber(EISDIR) : "Not a regular file";
        close(fd);
        return false;
    }
    file.handle = fd;
    file.open = true;
    file.length_at_open = static_cast<std::int64_t>(status.st_size);
    return true;
}

std::size_t FreeFileSlots() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
    const auto most = static_cast<std::size_t>(limit.rlim_cur);
    // A process holds few descriptors: under a limit this large there is
    // room enough, and a file that meets it anyway is tried again. Under
    // a small one, those open now are counted, and one more is kept for
    // the folder through which a long path is reached (long_paths.h).
    if (most > 1024) return most - 64;
    std::size_t taken = 1;
    for (int fd = 0; fd < static_cast<int>(most); ++fd) {
        if (fcntl(fd, F_GETFD) != -1) ++taken;
    }
    return most > taken ? most - taken : 0;
}

bool AddressSpaceLimited() {
    rlimit space{};
    rlimit data{};
    return getrlimit(RLIMIT_AS, &space) != 0 || space.rlim_cur != RLIM_INFINITY ||
           getrlimit(RLIMIT_DATA, &data) != 0 || data.rlim_cur != RLIM_INFINITY;
}

std::string InstalledDataFile(const std::string& name) {
    char buffer[4096];
    const ssize_t got = readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink adds no terminating zero and cuts silently, so a completely filled buffer counts as
    // a cut path and is refused.
    if (got <= 0 || static_cast<std::size_t>(got) >= sizeof buffer) return "";
    const std::string path(buffer, static_cast<std::size_t>(got));
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "";
    // For a program at /usr/bin/vexa-scan the last slash is at index 8, which gives
    // /usr/bin/../share/vexa/ and the name.
    return path.substr(0, slash) + "/../share/vexa/" + name;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

void WriteStandardError(std::string_view text) {
    const char* data = text.data();
    std::size_t size = text.size();
    while (size > 0) {
        const ssize_t written = write(STDERR_FILENO, data, size);
        // An interrupted write is repeated; after any other failure the rest of the text is
        // dropped, as there is nowhere left to report it.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace vexa
