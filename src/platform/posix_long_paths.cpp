// Paths longer than the system takes whole, reached part by part.
#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <climits>

#include <algorithm>
#include <cstddef>
#include <mutex>

#include "platform/long_paths.h"

namespace vexa {
namespace {

// The bytes of the longest path the system takes, its closing NUL counted.
#ifdef PATH_MAX
constexpr std::size_t kPathBytes = PATH_MAX;
#else
constexpr std::size_t kPathBytes = 4096;
#endif

// A folder on the way is only passed through, as a path taken whole
// passes it: one that may be searched but not read is passed too.
#if defined(O_PATH)
constexpr int kPassThrough = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int kPassThrough = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kPassThrough = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Held from the first folder opened on the way of a long path to the
// end of the call made at its place.
std::mutex g_one_long_path;

}  // namespace

bool TakenWhole(const std::string& path) { return path.size() < kPathBytes; }

bool PlacePath(const std::string& path, PathPlace& place) {
    place.folder = AT_FDCWD;
    place.name = path.c_str();
    place.held = false;
    if (TakenWhole(path)) return true;
    // The last part keeps the separators after it: it must be a folder.
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] == '/') --end;
    const std::size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    // A single part that long: the system says that it is too long.
    if (slash == std::string::npos) return true;
    place.leaf = path.substr(slash + 1);
    const std::size_t way = slash + 1;  // the bytes of the folders on the way, up to the last separator
    g_one_long_path.lock();
    int folder = AT_FDCWD;
    std::size_t at = 0;
    while (at < way) {
        // Separators repeated are one: no run after the first begins with
        // one, which would make it a path from the root.
        if (at > 0) {
            while (at < way && path[at] == '/') ++at;
            if (at == way) break;
        }
        // The longest run of whole parts that the system takes at once.
        const std::size_t most = std::min(way, at + kPathBytes - 1);
        const std::size_t cut = path.rfind('/', most - 1);
        int next = -1;
        int error = ENAMETOOLONG;
        if (cut != std::string::npos && cut >= at) {
            next = openat(folder, path.substr(at, cut + 1 - at).c_str(), kPassThrough);
            error = errno;
        }
        if (folder != AT_FDCWD) close(folder);
        if (next < 0) {
            g_one_long_path.unlock();
            errno = error;
            return false;
        }
        folder = next;
        at = cut + 1;
    }
    place.folder = folder;
    place.name = place.leaf.c_str();
    place.held = true;
    return true;
}

DIR* OpenFolder(const std::string& path) {
    // opendir where the system takes the path whole: it opens the folder
    // as open(O_DIRECTORY | O_NONBLOCK | O_CLOEXEC) would, without the two
    // fcntl calls that fdopendir makes on a descriptor.
    if (TakenWhole(path)) return opendir(path.c_str());
    DIR* dir = nullptr;
    const bool opened = AtPlace(path, [&](int folder, const char* name) {
        const int fd = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return false;
        dir = fdopendir(fd);
        if (dir != nullptr) return true;
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    });
    return opened ? dir : nullptr;
}

void LeavePlace(PathPlace& place) {
    if (!place.held) return;
    const int error = errno;
    if (place.folder != AT_FDCWD) close(place.folder);
    place.folder = AT_FDCWD;
    place.held = false;
    g_one_long_path.unlock();
    errno = error;
}

}  // namespace vexa
