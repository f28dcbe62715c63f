#include "companion/tool_files.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <set>
#include <utility>

#include "companion/path_patterns.h"

namespace vexa {

bool ReadNamedInput(const std::string& name, std::string& text, std::string& reason) {
    if (name == "-") return ReadStandardInput(text, reason);
    return ReadWholeFile(name, text, reason);
}

std::vector<std::string> PathsOfList(std::string_view text, bool null_separated) {
    std::vector<std::string> paths;
    const char end = null_separated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find(end, start);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view path = text.substr(start, stop - start);
        if (!null_separated && !path.empty() && path.back() == '\r') path.remove_suffix(1);
        if (!path.empty()) paths.emplace_back(path);
        start = stop + 1;
    }
    return paths;
}

const char* ListSeparatorHint(std::string_view text, bool null_separated) {
    if (!null_separated && text.find('\0') != std::string_view::npos)
        return "holds NUL bytes, read here as parts of the paths: is it a list of -print0, for -0?";
    if (null_separated && text.find('\0') == std::string_view::npos &&
        text.find('\n') != std::string_view::npos)
        return "holds line ends and no NUL byte, read here as one path: is it a list of lines, without -0?";
    return nullptr;
}

bool ReadPathLists(const std::vector<std::string>& lists, bool null_separated,
                   std::vector<std::string>& paths, std::string& failed, std::string& reason,
                   std::vector<ListHint>& hints) {
    for (const std::string& list : lists) {
        std::string text;
        if (!ReadNamedInput(list, text, reason)) {
            failed = list;
            return false;
        }
        if (const char* hint = ListSeparatorHint(text, null_separated)) hints.push_back(ListHint{list, hint});
        const std::vector<std::string> listed = PathsOfList(text, null_separated);
        paths.insert(paths.end(), listed.begin(), listed.end());
    }
    return true;
}

bool ReadPathLists(const std::vector<std::string>& lists, bool null_separated,
                   std::vector<std::string>& paths, std::string& failed, std::string& reason) {
    std::vector<ListHint> hints;
    return ReadPathLists(lists, null_separated, paths, failed, reason, hints);
}

namespace {

struct FolderIdentity {
    std::uint64_t device;
    std::uint64_t inode;
};

// A folder's sorted listing, made when the walk comes to the folder or
// ahead of it by a lister. The folders to walk into in it are listings of
// their own, queued for the listers.
struct Listing {
    enum class State { Queued, Listing, Listed };
    // Where the walk meets it: after its parent (the folder that holds it,
    // or the link to it), before the parent's later entries; a path named
    // has no parent, and its place among the paths named.
    std::shared_ptr<Listing> parent;
    std::uint32_t index = 0;
    std::uint32_t depth = 0;
    std::string path;
    std::size_t root = 0;  // of the path named it lies in: the bytes before the path below it
    // Under the lock of the listings ahead.
    State state = State::Queued;
    bool dropped = false;  // the walk does not come here after all
    bool counted = false;  // its entries count among those ahead of the walk
    // Written by whoever lists it, read once it is Listed.
    bool readable = false;
    std::string reason;
    std::vector<DirectoryEntry> entries;
    std::vector<std::pair<std::size_t, std::shared_ptr<Listing>>> folders;  // entry index, its listing
};

// True when the walk meets `a` before `b`.
bool MetBefore(const Listing* a, const Listing* b) {
    const Listing* x = a;
    const Listing* y = b;
    while (x->depth > y->depth) x = x->parent.get();
    while (y->depth > x->depth) y = y->parent.get();
    // One holds the other: the folder comes before what it holds.
    if (x == y) return a->depth < b->depth;
    while (x->parent != y->parent) {
        x = x->parent.get();
        y = y->parent.get();
    }
    return x->index < y->index;
}

struct MetLater {
    bool operator()(const std::shared_ptr<Listing>& a, const std::shared_ptr<Listing>& b) const {
        return MetBefore(b.get(), a.get());
    }
};

// The listings ahead of the walk: the folders queued, earliest first, and
// the threads that list them while fewer than `room` entries wait.
struct Ahead {
    const WalkRules* rules = nullptr;
    std::mutex lock;
    std::condition_variable work;    // listers: a folder to list and room for it, or the end
    std::condition_variable listed;  // the walk: the folder it waits for is listed
    std::priority_queue<std::shared_ptr<Listing>, std::vector<std::shared_ptr<Listing>>, MetLater> queue;
    std::size_t entries_ahead = 0;
    std::size_t room = 0;
    std::size_t idle = 0;  // listers waiting for work
    bool walk_waits = false;
    bool ended = false;
    // The walk's thread only: the listers it started, as folders were queued.
    std::vector<PlatformThread> listers;
    bool no_more_listers = false;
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

// How many bytes of a path below the path named `named` are the named
// path's own, with the separator after it: what is left is the path below.
std::size_t RootOf(const std::string& named) {
    const std::string slashed = SlashedPath(named);
    return !slashed.empty() && slashed.back() == '/' ? slashed.size() : slashed.size() + 1;
}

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

bool Tell(Walk& walk, WalkEventKind kind, const std::string& path, const std::string& reason = {},
          const SkipReason* skip = nullptr) {
    WalkEvent event;
    event.kind = kind;
    event.path = &path;
    event.reason = reason;
    event.skip = skip;
    return walk.visitor(walk.context, event);
}

constexpr SkipReason kSkippedFifo{"skipped, a FIFO", "FIFOs", "FIFO"};
constexpr SkipReason kSkippedDevice{"skipped, a device", "devices", "device"};
constexpr SkipReason kSkippedSocket{"skipped, a socket", "sockets", "socket"};
constexpr SkipReason kSkippedLink{"skipped, a symbolic link (--follow follows links)", "symbolic links",
                                  "symbolic link"};
constexpr SkipReason kSkippedOther{"skipped, not a regular file", "not regular files", "not a regular file"};
constexpr SkipReason kSkippedDangling{"skipped, a dangling link", "dangling links", "dangling link"};
constexpr SkipReason kSkippedLoop{"skipped, a symbolic link loop", "symbolic link loops",
                                  "symbolic link loop"};
constexpr SkipReason kSkippedAgain{"skipped, a folder reached again", "folders reached again",
                                   "folder reached again"};
constexpr SkipReason kExcluded{"excluded by a pattern", "excluded by a pattern", "excluded by a pattern"};
constexpr SkipReason kExcludedNamed{"named, but excluded by a pattern", "named but excluded by a pattern",
                                    "named but excluded by a pattern"};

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

std::string JoinPath(const std::string& folder, const std::string& name) {
    // "/" on every platform, so that one tree gives the same paths on each;
    // Windows takes it as a separator too.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) return folder + name;
    return folder + "/" + name;
}

enum class EntryAction { Examine, WalkInto, Skip, NotFound, Exclude };

struct EntryChoice {
    EntryAction action = EntryAction::Skip;
    const SkipReason* skip = nullptr;  // for Skip
};

// What the walk does with the entry at `path`, of kind `kind` (as listed,
// or as a path named is), that leads to an entry of kind `target` (itself,
// or where its link leads), or to nothing when `reached` is false: the one
// place where this is chosen, for the walk and for the listers ahead of it
// alike, so that a folder the walk will not go into is not listed ahead.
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

// Lists the folder and sorts its entries; `ahead`: the folders in it to
// walk into get listings of their own, to be queued.
void ListInto(const WalkRules& rules, const std::shared_ptr<Listing>& folder, bool ahead) {
    folder->readable = ListFolder(folder->path, folder->entries, folder->reason);
    // A listing cut short by an error is no listing.
    if (!folder->readable) folder->entries = {};
    std::sort(folder->entries.begin(), folder->entries.end(),
              [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
    if (!ahead) return;
    for (std::size_t i = 0; i < folder->entries.size(); ++i) {
        const DirectoryEntry& entry = folder->entries[i];
        if (entry.kind != EntryKind::Directory) continue;
        std::string path = JoinPath(folder->path, entry.name);
        if (ChooseEntry(rules, path, folder->root, entry.kind, entry.kind, true, false).action !=
            EntryAction::WalkInto)
            continue;
        auto inner = std::make_shared<Listing>();
        inner->parent = folder;
        inner->index = static_cast<std::uint32_t>(i);
        inner->depth = folder->depth + 1;
        inner->path = std::move(path);
        inner->root = folder->root;
        folder->folders.emplace_back(i, std::move(inner));
    }
}

// A lister more may start: there is work for it, and room.
void WakeLister(Ahead& ahead) {
    if (ahead.idle > 0 && !ahead.queue.empty() && ahead.entries_ahead < ahead.room) ahead.work.notify_one();
}

// The folder is listed: its folders are queued, unless the walk dropped it
// meanwhile. Under the lock.
void Publish(Ahead& ahead, Listing& folder, bool by_lister) {
    folder.state = Listing::State::Listed;
    if (folder.dropped) {
        folder.entries = {};
        folder.folders = {};
    } else {
        if (by_lister) {
            folder.counted = true;
            ahead.entries_ahead += folder.entries.size() + 1;
        }
        for (const auto& inner : folder.folders) ahead.queue.push(inner.second);
        WakeLister(ahead);
    }
    if (ahead.walk_waits) ahead.listed.notify_one();
}

// The entries of a listing no longer wait ahead of the walk. Under the lock.
void Uncount(Ahead& ahead, Listing& folder) {
    if (!folder.counted) return;
    folder.counted = false;
    ahead.entries_ahead -= folder.entries.size() + 1;
    WakeLister(ahead);
}

// The walk does not come to this folder, nor to any in it. Under the lock.
void Drop(Ahead& ahead, Listing& folder) {
    folder.dropped = true;
    // Queued: never listed; being listed: its lister drops what it found.
    if (folder.state != Listing::State::Listed) return;
    Uncount(ahead, folder);
    // The walk took those it came to already.
    for (const auto& inner : folder.folders) {
        if (inner.second) Drop(ahead, *inner.second);
    }
    folder.entries = {};
    folder.folders = {};
}

void RunLister(void* argument) {
    Ahead& ahead = *static_cast<Ahead*>(argument);
    std::unique_lock<std::mutex> hold(ahead.lock);
    while (!ahead.ended) {
        if (ahead.queue.empty() || ahead.entries_ahead >= ahead.room) {
            ++ahead.idle;
            ahead.work.wait(hold);
            --ahead.idle;
            continue;
        }
        const std::shared_ptr<Listing> folder = ahead.queue.top();
        ahead.queue.pop();
        if (folder->state != Listing::State::Queued || folder->dropped) continue;
        folder->state = Listing::State::Listing;
        // Another may take the next one meanwhile.
        WakeLister(ahead);
        hold.unlock();
        ListInto(*ahead.rules, folder, true);
        hold.lock();
        Publish(ahead, *folder, true);
    }
}

// The room a lister needs: its stack (8 MiB where the system's default
// is) and its listings.
constexpr std::size_t kListerRoom = std::size_t{12} << 20;

// Listers start as folders wait to be listed, up to those asked for; the
// first that the system does not start, or that would lack memory, ends
// the starting.
void StartListers(Ahead& ahead) {
    while (!ahead.no_more_listers && ahead.listers.size() < ahead.rules->listers) {
        {
            const std::lock_guard<std::mutex> hold(ahead.lock);
            if (ahead.listers.size() >= ahead.queue.size()) return;
        }
        PlatformThread thread;
        std::string reason;
        if (MemoryRanShort() || !MemoryAvailable(kListerRoom) ||
            !StartThread(RunLister, &ahead, thread, reason)) {
            ahead.no_more_listers = true;
            return;
        }
        ahead.listers.push_back(thread);
    }
}

void EndListers(Ahead& ahead) {
    {
        const std::lock_guard<std::mutex> hold(ahead.lock);
        ahead.ended = true;
        ahead.work.notify_all();
    }
    for (PlatformThread& thread : ahead.listers) JoinThread(thread);
    ahead.queue = {};
}

// The folder's listing, for the walk: made ahead, waited for, or made now.
// False when the visitor ended the walk.
bool TakeListing(Walk& walk, const std::shared_ptr<Listing>& folder) {
    if (walk.ahead == nullptr) {
        if (!Tell(walk, WalkEventKind::FolderStart, folder->path)) return false;
        ListInto(*walk.rules, folder, false);
        return true;
    }
    Ahead& ahead = *walk.ahead;
    std::unique_lock<std::mutex> hold(ahead.lock);
    if (folder->state != Listing::State::Listed) {
        hold.unlock();
        if (!Tell(walk, WalkEventKind::FolderStart, folder->path)) return false;
        hold.lock();
    }
    if (folder->state == Listing::State::Queued) {
        folder->state = Listing::State::Listing;
        hold.unlock();
        ListInto(*walk.rules, folder, true);
        hold.lock();
        Publish(ahead, *folder, false);
    }
    while (folder->state != Listing::State::Listed) {
        ahead.walk_waits = true;
        ahead.listed.wait(hold);
        ahead.walk_waits = false;
    }
    Uncount(ahead, *folder);
    hold.unlock();
    StartListers(ahead);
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
