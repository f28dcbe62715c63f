#include "companion/walk_choice.h"

#include <string_view>
#include <vector>

#include "companion/path_patterns.h"
#include "platform/tool_io.h"

namespace vexa {
namespace {

// Whether one of `patterns` matches the entry at `path` (a folder when
// `folder`), below the path named whose RootOf is `root`: as found, or as
// the path below the path named. A pattern that ends in "/" matches
// folders only.
bool MatchesAny(const std::vector<std::string>& patterns, const std::string& path, std::size_t root,
                bool folder) {
    if (patterns.empty()) return false;
    const std::string slashed = SlashedPath(path);
    const std::string_view below =
        root > 0 && root < slashed.size() ? std::string_view(slashed).substr(root) : std::string_view();
    for (const std::string& pattern : patterns) {
        std::string_view wanted = pattern;
        if (wanted.size() > 1 && wanted.back() == '/') {
            if (!folder) continue;
            wanted.remove_suffix(1);
        }
        if (MatchesPathPattern(wanted, slashed) || (!below.empty() && MatchesPathPattern(wanted, below)))
            return true;
    }
    return false;
}

constexpr SkipReason kSkippedFifo{"skipped, a FIFO", "FIFOs", "FIFO"};
constexpr SkipReason kSkippedDevice{"skipped, a device", "devices", "device"};
constexpr SkipReason kSkippedSocket{"skipped, a socket", "sockets", "socket"};
constexpr SkipReason kSkippedLink{"skipped, a symbolic link (--follow follows links)", "symbolic links",
                                  "symbolic link"};
constexpr SkipReason kSkippedOther{"skipped, not a regular file", "not regular files", "not a regular file"};
constexpr SkipReason kSkippedDangling{"skipped, a dangling link", "dangling links", "dangling link"};

const SkipReason* SkipOf(EntryKind kind) {
    switch (kind) {
        case EntryKind::Fifo: return &kSkippedFifo;
        case EntryKind::Device: return &kSkippedDevice;
        case EntryKind::Socket: return &kSkippedSocket;
        case EntryKind::Link: return &kSkippedLink;
        case EntryKind::File:
        case EntryKind::Directory:
        case EntryKind::Other: break;
    }
    return &kSkippedOther;
}

}  // namespace

std::size_t RootOf(const std::string& named) {
    const std::string slashed = SlashedPath(named);
    return !slashed.empty() && slashed.back() == '/' ? slashed.size() : slashed.size() + 1;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // "/" on every platform, so that one tree gives the same paths on each;
    // Windows takes it as a separator too.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
    return folder + "/" + name;
}

EntryChoice ChooseEntry(const WalkRules& rules, const std::string& path, std::size_t root, EntryKind kind,
                        EntryKind target, bool reached, bool named) {
    const bool follow = rules.follow_links || named;
    if (kind == EntryKind::Link && !follow) {
        // A link to a file is taken as the file where that is asked.
        if (!rules.take_file_links) return {EntryAction::Skip, SkipOf(kind)};
        // A dangling link, or a loop of links: nothing is there.
        if (!reached) return {EntryAction::Skip, &kSkippedDangling};
        if (target != EntryKind::File) return {EntryAction::Skip, SkipOf(kind)};
    }
    if (!reached) return {EntryAction::NotFound, nullptr};
    // The patterns: an excluded folder is neither walked nor listed ahead.
    if (MatchesAny(rules.exclude, path, root, target == EntryKind::Directory) ||
        (target == EntryKind::File && !rules.include.empty() &&
         !MatchesAny(rules.include, path, root, false)))
        return {EntryAction::Exclude, nullptr};
    switch (target) {
        case EntryKind::File: return {EntryAction::Examine, nullptr};
        case EntryKind::Directory: return {EntryAction::WalkInto, nullptr};
        case EntryKind::Link:
        case EntryKind::Fifo:
        case EntryKind::Device:
        case EntryKind::Socket:
        case EntryKind::Other: break;
    }
    return {EntryAction::Skip, SkipOf(target)};
}

}  // namespace vexa
