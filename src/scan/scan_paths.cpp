#include "scan/scan_paths.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "companion/path_lists.h"
#include "companion/path_walk.h"
#include "companion/shown_text.h"

namespace vexa {
namespace {

// The paths of the lists, after those named. False when a list cannot be
// read.
bool TakeLists(const ScanOptions& options, const ToolOutput& out, std::vector<std::string>& paths) {
    std::string failed, reason;
    std::vector<ListHint> hints;
    if (!ReadPathLists(options.lists, options.null_separated, paths, failed, reason, hints)) {
        Say(out, "cannot read the list " + ShownText(failed) + ": " + reason);
        return false;
    }
    if (!options.quiet) {
        for (const ListHint& hint : hints)
            Say(out, "warning: the list " + ShownText(hint.list) + " " + hint.hint);
    }
    for (std::string& path : paths) path = NormalPath(path);
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    return true;
}

using Identity = std::pair<std::uint64_t, std::uint64_t>;

// Whether one of `folders` lies above `path` (a folder when `folder`): its
// parents, followed by their identities up to the root, which is its own
// parent.
bool BelowOneOf(const std::string& path, bool folder, const std::set<Identity>& folders) {
    PathInfo info;
    std::string reason;
    std::string at = path;
    if (!folder) {
        // A file's parent is the folder its path names.
        const std::size_t slash = path.find_last_of(BackslashSeparates() ? "/\\" : "/");
        at = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
        if (!InspectPath(at, true, info, reason)) return false;
        if (folders.count(Identity{info.device, info.inode}) != 0) return true;
    } else if (!InspectPath(at, true, info, reason)) {
        return false;
    }
    Identity previous{info.device, info.inode};
    for (int depth = 0; depth < 4096; ++depth) {
        at += "/..";
        if (!InspectPath(at, true, info, reason)) return false;
        const Identity here{info.device, info.inode};
        if (here == previous) return false;
        if (folders.count(here) != 0) return true;
        previous = here;
    }
    return false;
}

// Drops the paths named inside folders named too, and folders named twice
// under other names: their files are reached by the walk of those folders.
std::vector<std::string> WithoutNestedPaths(const std::vector<std::string>& paths) {
    std::vector<PathInfo> infos(paths.size());
    std::vector<bool> found(paths.size(), false);
    std::set<Identity> folders;
    for (std::size_t k = 0; k < paths.size() && paths.size() > 1; ++k) {
        std::string reason;
        found[k] = InspectPath(paths[k], true, infos[k], reason);
        if (found[k] && infos[k].kind == EntryKind::Directory)
            folders.emplace(infos[k].device, infos[k].inode);
    }
    if (folders.empty()) return paths;
    std::vector<std::string> kept;
    std::set<Identity> taken;
    for (std::size_t k = 0; k < paths.size(); ++k) {
        const Identity self{infos[k].device, infos[k].inode};
        if (found[k] && infos[k].kind == EntryKind::Directory) {
            if (!taken.insert(self).second) continue;  // the same folder under another name
            std::set<Identity> others = folders;
            others.erase(self);
            if (BelowOneOf(paths[k], true, others)) continue;
        } else if (found[k] && BelowOneOf(paths[k], false, folders)) {
            continue;
        }
        kept.push_back(paths[k]);
    }
    return kept;
}

}  // namespace

bool PathsToWalk(const ScanOptions& options, const ToolOutput& out, std::vector<std::string>& paths) {
    paths = options.paths;
    if (!TakeLists(options, out, paths)) return false;
    // Patterns may leave out of a folder's walk a file named inside it,
    // which then keeps its own record: only without them are such paths
    // dropped (with them, every file's identity is kept instead).
    if (options.include.empty() && options.exclude.empty()) paths = WithoutNestedPaths(paths);
    return true;
}

}  // namespace vexa
