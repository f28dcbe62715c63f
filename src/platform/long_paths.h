// Paths of any length on POSIX systems. The system takes a path whole only
// when it is shorter than PATH_MAX bytes, but a walk goes deeper, as find
// does: a longer path is reached part by part, each run of its parts
// opened relative to the folder before it, so that no call gets it whole.
// A shorter one is given to the system as it is. Inside the POSIX twin.
#pragma once

#include <dirent.h>
#include <fcntl.h>

#include <string>

namespace vexa {

// Whether the system takes `path` whole.
[[nodiscard]] bool TakenWhole(const std::string& path);

// Where a path is, for the system's *at calls: the folder that holds its
// last part and that part, or, for a path taken whole, the path itself
// from the current folder.
struct PathPlace {
    int folder = AT_FDCWD;
    const char* name = nullptr;
    std::string leaf;   // the last part of a long path
    bool held = false;  // `folder` is open, and the place is held
};

// Finds where `path` is. For a long path the folders on its way are
// opened (links among them followed, as the system follows them in a
// path taken whole) and the one that holds its last part is kept open:
// one long path at a time in the process, so that the calls made there
// hold at most one descriptor more than those of a short path
// (FreeFileSlots keeps room for it). False with errno set, nothing held.
[[nodiscard]] bool PlacePath(const std::string& path, PathPlace& place);

// Lets go of what PlacePath holds; errno stays as it was.
void LeavePlace(PathPlace& place);

// Opens the folder at `path` as opendir does, for a path of any length.
// Null with errno set.
DIR* OpenFolder(const std::string& path);

// `call(folder, name)` at the place of `path`: true when it succeeded,
// else errno says why.
template <typename Call>
bool AtPlace(const std::string& path, Call call) {
    PathPlace place;
    if (!PlacePath(path, place)) return false;
    const bool done = call(place.folder, place.name);
    LeavePlace(place);
    return done;
}

}  // namespace vexa
