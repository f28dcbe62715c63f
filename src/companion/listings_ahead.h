// The folders' listings of the walk, made when the walk comes to a folder
// or ahead of it by threads that list the folders it will walk into, in
// its order. Of the walk's own files only.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <utility>
#include <vector>

#include "companion/path_walk.h"
#include "platform/platform.h"
#include "platform/tool_io.h"

namespace vexa {

// How many entries each lister may hold listed ahead of the walk.
constexpr std::size_t kEntriesAheadPerLister = 4096;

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
bool MetBefore(const Listing* a, const Listing* b);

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

// Lists the folder and sorts its entries; `ahead`: the folders in it to
// walk into get listings of their own, to be queued.
void ListInto(const WalkRules& rules, const std::shared_ptr<Listing>& folder, bool ahead);

// The walk does not come to this folder, nor to any in it. Under the lock.
void Drop(Ahead& ahead, Listing& folder);

// Listers start as folders wait to be listed, up to those asked for; the
// first that the system does not start, or that would lack memory, ends
// the starting. From the walk's thread.
void StartListers(Ahead& ahead);
// Ends the listers and lets go of the folders still queued.
void EndListers(Ahead& ahead);

// Whether the folder's listing is made already: the walk need not wait.
bool ListedAhead(Ahead& ahead, const Listing& folder);
// The folder's listing, for the walk: made ahead, waited for, or made now,
// when no lister took it yet; its entries no longer count as ahead.
void AwaitListing(Ahead& ahead, const std::shared_ptr<Listing>& folder);

}  // namespace vexa
