// The walk of the paths named on a command line, for the companion programs
// that take many files: the events it meets, in the order a user reads them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vexa {

// What the walk meets.
enum class WalkEventKind {
    File,            // a regular file, to be examined (`follow`: through a final link)
    NotFound,        // a path named, or a link followed, that leads nowhere
    FileUnreadable,  // a file whose kind cannot be told
    FolderUnreadable,
    Skipped,      // not a regular file, nor a folder to walk into: `note` says what
    FolderStart,  // the walk is about to list a folder, or to wait for its listing, which may take a while
    Excluded,     // a file or folder that the patterns leave out (a folder is not walked)
    Repeated,     // a folder walked already, reached again (named twice, or through a link)
};

// Why the walk leaves an entry out: the note that tells one (for Skipped
// and Repeated), and what a count of them is called in a summary.
struct SkipReason {
    const char* note;
    const char* many;
    const char* one;  // what one of them is called
};

struct WalkEvent {
    WalkEventKind kind = WalkEventKind::File;
    const std::string* path = nullptr;
    bool follow = false;
    bool named = false;                // the path was named itself, not found in a folder
    std::string reason;                // the system's reason for a failure
    const SkipReason* skip = nullptr;  // for Skipped, Excluded and Repeated
};

struct WalkRules {
    // Links found in folders are followed, to files and to folders; a
    // folder reached again through a link is walked once.
    bool follow_links = false;
    // Without that: a link to a file is taken as the file, other links are
    // skipped. For the maker, whose samples often are links.
    bool take_file_links = false;
    // Patterns (path_patterns.h) on the paths: a file must match one of
    // `include`, when there are any; no file or folder may match one of
    // `exclude`, and a folder excluded is not walked.
    std::vector<std::string> include;
    std::vector<std::string> exclude;
    // A folder is walked once, however often it is reached.
    bool walk_folders_once = false;
    // Threads that list folders ahead of the walk, in the walk's order, at
    // most a few thousand entries each ahead of it. 0 (or none that the
    // system starts): each folder is listed when the walk comes to it. The
    // events are the same either way, but for FolderStart.
    std::size_t listers = 0;
};

// A path as written, without doubled separators and without the ones at
// its end ("dir//a/" is "dir/a"); a root stays a root.
std::string NormalPath(const std::string& path);

// Called for each event in walk order, on the thread that called WalkPaths;
// false ends the walk.
using WalkVisitor = bool (*)(void* context, const WalkEvent& event);

// Walks each path in sorted order and each folder's entries in sorted
// order, depth first; a path named is followed when it is a link, as a
// user who names a link means its target. Paths found in folders have "/"
// between their parts on every platform. False when the visitor ended it.
bool WalkPaths(const std::vector<std::string>& paths, const WalkRules& rules, WalkVisitor visitor,
               void* context);

}  // namespace vexa
