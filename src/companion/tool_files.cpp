#include "companion/tool_files.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "companion/path_patterns.h"

namespace vexa {

bool ReadNamedInput(const std::string& name, std::string& text, std::string& reason) {
    if (name == "-") return ReadStandardInput(text, reason);
    return ReadWholeFile(name, text, reason);
}

namespace {

struct FolderIdentity {
    std::uint64_t device;
    std::uint64_t inode;
};

struct Walk {
    const WalkRules* rules;
    WalkVisitor visitor;
    void* context;
    std::vector<FolderIdentity> ancestors;
    std::set<std::pair<std::uint64_t, std::uint64_t>> walked;  // with walk_folders_once
};

bool MatchesAny(const std::vector<std::string>& patterns, const std::string& path) {
    if (patterns.empty()) return false;
    const std::string slashed = SlashedPath(path);
    for (const std::string& pattern : patterns) {
        if (MatchesPathPattern(pattern, slashed)) return true;
    }
    return false;
}

bool Tell(Walk& walk, WalkEventKind kind, const std::string& path, const std::string& reason = {},
          const char* note = "") {
    WalkEvent event;
    event.kind = kind;
    event.path = &path;
    event.reason = reason;
    event.note = note;
    return walk.visitor(walk.context, event);
}

const char* SkipNote(EntryKind kind) {
    switch (kind) {
        case EntryKind::Fifo: return "skipped, a FIFO";
        case EntryKind::Device: return "skipped, a device";
        case EntryKind::Socket: return "skipped, a socket";
        case EntryKind::Link: return "skipped, a symbolic link (--follow follows links)";
        case EntryKind::File:
        case EntryKind::Directory:
        case EntryKind::Other: break;
    }
    return "skipped, not a regular file";
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // "/" on every platform, so that one tree gives the same paths on each;
    // Windows takes it as a separator too.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
    return folder + "/" + name;
}

bool WalkFolder(Walk& walk, const std::string& path);

bool WalkEntry(Walk& walk, const std::string& path, EntryKind kind, bool named) {
    const bool follow = walk.rules->follow_links || named;
    PathInfo info;
    info.kind = kind;
    if (kind == EntryKind::Link && (follow || walk.rules->take_file_links)) {
        std::string reason;
        if (!InspectPath(path, true, info, reason)) {
            // A dangling link, or a loop of links: nothing is there, as the
            // report's own search finds.
            if (!follow) return Tell(walk, WalkEventKind::Skipped, path, {}, "skipped, a dangling link");
            return Tell(walk, WalkEventKind::NotFound, path, reason);
        }
        if (!follow && info.kind != EntryKind::File)
            return Tell(walk, WalkEventKind::Skipped, path, {}, SkipNote(kind));
    }
    const WalkRules& rules = *walk.rules;
    if (MatchesAny(rules.exclude, path) ||
        (info.kind == EntryKind::File && !rules.include.empty() && !MatchesAny(rules.include, path)))
        return Tell(walk, WalkEventKind::Excluded, path);
    switch (info.kind) {
        case EntryKind::File: {
            WalkEvent event;
            event.kind = WalkEventKind::File;
            event.path = &path;
            event.follow = follow || kind == EntryKind::Link;
            event.named = named;
            return walk.visitor(walk.context, event);
        }
        case EntryKind::Directory: {
            if (walk.rules->follow_links) {
                // Only a followed link can lead back into a folder being
                // walked; such a folder is walked once.
                std::string reason;
                if (kind != EntryKind::Link && !InspectPath(path, false, info, reason))
                    return Tell(walk, WalkEventKind::FolderUnreadable, path, reason);
                for (const FolderIdentity& folder : walk.ancestors) {
                    if (folder.device == info.device && folder.inode == info.inode)
                        return Tell(walk, WalkEventKind::Skipped, path, {}, "skipped, a symbolic link loop");
                }
            }
            if (rules.walk_folders_once) {
                std::string reason;
                if (!rules.follow_links && !InspectPath(path, false, info, reason))
                    return Tell(walk, WalkEventKind::FolderUnreadable, path, reason);
                if (!walk.walked.emplace(info.device, info.inode).second)
                    return Tell(walk, WalkEventKind::Repeated, path, {}, "skipped, a folder reached again");
            }
            walk.ancestors.push_back(FolderIdentity{info.device, info.inode});
            const bool going = WalkFolder(walk, path);
            walk.ancestors.pop_back();
            return going;
        }
        case EntryKind::Link:
        case EntryKind::Fifo:
        case EntryKind::Device:
        case EntryKind::Socket:
        case EntryKind::Other: return Tell(walk, WalkEventKind::Skipped, path, {}, SkipNote(info.kind));
    }
    return true;
}

bool WalkFolder(Walk& walk, const std::string& path) {
    if (!Tell(walk, WalkEventKind::FolderStart, path)) return false;
    std::vector<DirectoryEntry> entries;
    std::string reason;
    if (!ListFolder(path, entries, reason)) return Tell(walk, WalkEventKind::FolderUnreadable, path, reason);
    std::sort(entries.begin(), entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    for (const DirectoryEntry& entry : entries) {
        if (!WalkEntry(walk, JoinPath(path, entry.name), entry.kind, false)) return false;
    }
    return true;
}

}  // namespace

std::string NormalPath(const std::string& path) {
    // Both separators where the system takes both.
    const bool backslashes = SlashedPath("\\") == "/";
    const auto separator = [&](char ch) { return ch == '/' || (backslashes && ch == '\\'); };
    std::string normal;
    normal.reserve(path.size());
    for (std::size_t k = 0; k < path.size(); ++k) {
        // A share's two leading separators on Windows ("\\\\host\\share") stay two.
        const bool share = backslashes && k == 1 && separator(path[0]);
        if (separator(path[k]) && !normal.empty() && separator(normal.back()) && !share) continue;
        normal += path[k];
    }
    // Not the separator of a root: "/", "C:/".
    while (normal.size() > 1 && separator(normal.back()) &&
           !(backslashes && normal.size() == 3 && normal[1] == ':') &&
           !(backslashes && normal.size() == 2 && separator(normal[0])))
        normal.pop_back();
    return normal;
}

bool WalkPaths(const std::vector<std::string>& paths, const WalkRules& rules, WalkVisitor visitor,
               void* context) {
    Walk walk{&rules, visitor, context, {}, {}};
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    for (const std::string& path : sorted) {
        PathInfo info;
        std::string reason;
        if (InspectPath(path, true, info, reason)) {
            if (!WalkEntry(walk, path, info.kind, true)) return false;
            continue;
        }
        WalkEvent event;
        event.kind = WalkEventKind::NotFound;
        event.path = &path;
        event.named = true;
        event.reason = reason;
        if (!visitor(context, event)) return false;
    }
    return true;
}

}  // namespace vexa
