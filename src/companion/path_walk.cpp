#include "companion/path_walk.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "companion/listings_ahead.h"
#include "companion/walk_choice.h"
#include "platform/platform.h"
#include "platform/tool_io.h"

namespace vexa {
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
    Ahead* ahead;  // null: each folder is listed when the walk comes to it
    std::set<std::pair<std::uint64_t, std::uint64_t>> walked;  // with walk_folders_once
    std::size_t root = 0;                                      // of the path named being walked, as Listing's
};

bool Tell(Walk& walk, WalkEventKind kind, const std::string& path, const std::string& reason = {},
          const SkipReason* skip = nullptr) {
    WalkEvent event;
    event.kind = kind;
    event.path = &path;
    event.reason = reason;
    event.skip = skip;
    return walk.visitor(walk.context, event);
}

constexpr SkipReason kSkippedLoop{"skipped, a symbolic link loop", "symbolic link loops",
                                  "symbolic link loop"};
constexpr SkipReason kSkippedAgain{"skipped, a folder reached again", "folders reached again",
                                   "folder reached again"};
constexpr SkipReason kExcluded{"excluded by a pattern", "excluded by a pattern", "excluded by a pattern"};
constexpr SkipReason kExcludedNamed{"named, but excluded by a pattern", "named but excluded by a pattern",
                                    "named but excluded by a pattern"};

// The folder's listing, for the walk: made ahead, waited for, or made now.
// False when the visitor ended the walk.
bool TakeListing(Walk& walk, const std::shared_ptr<Listing>& folder) {
    if (walk.ahead == nullptr) {
        if (!Tell(walk, WalkEventKind::FolderStart, folder->path)) return false;
        ListInto(*walk.rules, folder, false);
        return true;
    }
    if (!ListedAhead(*walk.ahead, *folder) && !Tell(walk, WalkEventKind::FolderStart, folder->path))
        return false;
    AwaitListing(*walk.ahead, folder);
    return true;
}

bool WalkFolder(Walk& walk, const std::shared_ptr<Listing>& folder);

// Where an entry stands: the folder that holds it (none for a path named)
// and its place there, and the listing made ahead for it, if any.
struct Place {
    const std::shared_ptr<Listing>* holder = nullptr;
    std::uint32_t index = 0;
    std::shared_ptr<Listing> listing;
};

// The walk does not go into the folder listed ahead after all.
void DropAhead(Walk& walk, Place& place) {
    if (walk.ahead == nullptr || !place.listing) return;
    const std::lock_guard<std::mutex> hold(walk.ahead->lock);
    Drop(*walk.ahead, *place.listing);
}

bool WalkEntry(Walk& walk, const std::string& path, EntryKind kind, bool named, Place& place) {
    const bool follow = walk.rules->follow_links || named;
    PathInfo info;
    info.kind = kind;
    std::string reason;
    bool reached = true;
    if (kind == EntryKind::Link && (follow || walk.rules->take_file_links))
        reached = InspectPath(path, true, info, reason);
    const EntryChoice choice = ChooseEntry(*walk.rules, path, walk.root, kind, info.kind, reached, named);
    if (choice.action != EntryAction::WalkInto) DropAhead(walk, place);
    switch (choice.action) {
        case EntryAction::Examine: {
            WalkEvent event;
            event.kind = WalkEventKind::File;
            event.path = &path;
            event.follow = follow || kind == EntryKind::Link;
            event.named = named;
            return walk.visitor(walk.context, event);
        }
        case EntryAction::NotFound: return Tell(walk, WalkEventKind::NotFound, path, reason);
        case EntryAction::Skip: return Tell(walk, WalkEventKind::Skipped, path, {}, choice.skip);
        case EntryAction::Exclude:
            // A path named that the patterns leave out is said to be, not
            // left out in silence.
            if (named) return Tell(walk, WalkEventKind::Skipped, path, {}, &kExcludedNamed);
            return Tell(walk, WalkEventKind::Excluded, path, {}, &kExcluded);
        case EntryAction::WalkInto: break;
    }
    if (walk.rules->follow_links) {
        // Only a followed link can lead back into a folder being walked;
        // such a folder is walked once.
        if (kind != EntryKind::Link && !InspectPath(path, false, info, reason)) {
            DropAhead(walk, place);
            return Tell(walk, WalkEventKind::FolderUnreadable, path, reason);
        }
        for (const FolderIdentity& folder : walk.ancestors) {
            if (folder.device == info.device && folder.inode == info.inode) {
                DropAhead(walk, place);
                return Tell(walk, WalkEventKind::Skipped, path, {}, &kSkippedLoop);
            }
        }
    }
    if (walk.rules->walk_folders_once) {
        if (!walk.rules->follow_links && !InspectPath(path, false, info, reason)) {
            DropAhead(walk, place);
            return Tell(walk, WalkEventKind::FolderUnreadable, path, reason);
        }
        if (!walk.walked.emplace(info.device, info.inode).second) {
            DropAhead(walk, place);
            return Tell(walk, WalkEventKind::Repeated, path, {}, &kSkippedAgain);
        }
    }
    std::shared_ptr<Listing> folder = std::move(place.listing);
    if (!folder) {
        // A path named, a link followed, or a folder the listers were not
        // given: the walk lists it itself when it comes to it.
        folder = std::make_shared<Listing>();
        if (place.holder != nullptr) {
            folder->parent = *place.holder;
            folder->depth = (*place.holder)->depth + 1;
        }
        folder->index = place.index;
        folder->path = path;
        folder->root = walk.root;
    }
    walk.ancestors.push_back(FolderIdentity{info.device, info.inode});
    const bool going = WalkFolder(walk, folder);
    walk.ancestors.pop_back();
    return going;
}

// The visitor ended the walk in the folder: what was listed ahead in it is
// let go, and with it the links between listings and those in them.
bool Abandon(Walk& walk, Listing& folder) {
    if (walk.ahead != nullptr) {
        const std::lock_guard<std::mutex> hold(walk.ahead->lock);
        Drop(*walk.ahead, folder);
    }
    return false;
}

bool WalkFolder(Walk& walk, const std::shared_ptr<Listing>& folder) {
    if (!TakeListing(walk, folder)) return Abandon(walk, *folder);
    if (!folder->readable) return Tell(walk, WalkEventKind::FolderUnreadable, folder->path, folder->reason);
    // Read without the lock: once listed, only the walk changes a listing.
    const std::vector<DirectoryEntry>& entries = folder->entries;
    std::size_t next_folder = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Place place;
        place.holder = &folder;
        place.index = static_cast<std::uint32_t>(i);
        if (next_folder < folder->folders.size() && folder->folders[next_folder].first == i)
            place.listing = std::move(folder->folders[next_folder++].second);
        if (!WalkEntry(walk, JoinPath(folder->path, entries[i].name), entries[i].kind, false, place))
            return Abandon(walk, *folder);
    }
    // Its names are no longer needed; the listing itself may be, to order
    // those still queued.
    folder->entries = {};
    folder->folders = {};
    return true;
}

// A path named, looked at before the walk comes to it.
struct Named {
    bool found = false;
    PathInfo info;
    std::string reason;
    Place place;
};

bool WalkNamed(Walk& walk, const std::vector<std::string>& sorted) {
    std::vector<Named> named(sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        named[i].found = InspectPath(sorted[i], true, named[i].info, named[i].reason);
        named[i].place.index = static_cast<std::uint32_t>(i);
    }
    if (walk.ahead != nullptr) {
        // The folders named are listed ahead of the walk too.
        {
            const std::lock_guard<std::mutex> hold(walk.ahead->lock);
            for (std::size_t i = 0; i < sorted.size(); ++i) {
                const EntryKind kind = named[i].info.kind;
                if (!named[i].found || kind != EntryKind::Directory ||
                    ChooseEntry(*walk.rules, sorted[i], 0, kind, kind, true, true).action !=
                        EntryAction::WalkInto)
                    continue;
                auto folder = std::make_shared<Listing>();
                folder->index = named[i].place.index;
                folder->path = sorted[i];
                folder->root = RootOf(sorted[i]);
                walk.ahead->queue.push(folder);
                named[i].place.listing = std::move(folder);
            }
        }
        StartListers(*walk.ahead);
    }
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string& path = sorted[i];
        bool going = true;
        if (named[i].found) {
            // The path named itself is matched as found; what lies below
            // it also as the path below it.
            walk.root = 0;
            if (named[i].info.kind == EntryKind::Directory) walk.root = RootOf(path);
            going = WalkEntry(walk, path, named[i].info.kind, true, named[i].place);
        } else {
            // A path that is there, in a folder that may not be searched,
            // is refused rather than not found.
            WalkEvent event;
            event.kind = named[i].info.missing ? WalkEventKind::NotFound : WalkEventKind::FileUnreadable;
            event.path = &path;
            event.named = true;
            event.reason = named[i].reason;
            going = walk.visitor(walk.context, event);
        }
        if (going) continue;
        // The folders named after it are let go as the one it ended in.
        for (std::size_t later = i + 1; later < sorted.size(); ++later) {
            if (named[later].place.listing) Abandon(walk, *named[later].place.listing);
        }
        return false;
    }
    return true;
}

}  // namespace

std::string NormalPath(const std::string& path) {
    // Both separators where the system takes both.
    const bool backslashes = BackslashSeparates();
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
    std::vector<std::string> sorted = paths;
    std::sort(sorted.begin(), sorted.end());
    if (rules.listers == 0) {
        Walk walk{&rules, visitor, context, {}, nullptr, {}};
        return WalkNamed(walk, sorted);
    }
    Ahead ahead;
    ahead.rules = &rules;
    ahead.room = kEntriesAheadPerLister * rules.listers;
    Walk walk{&rules, visitor, context, {}, &ahead, {}};
    const bool whole = WalkNamed(walk, sorted);
    EndListers(ahead);
    return whole;
}

}  // namespace vexa
