#include "companion/listings_ahead.h"

#include <algorithm>

#include "companion/walk_choice.h"

namespace vexa {
namespace {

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

}  // namespace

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

bool ListedAhead(Ahead& ahead, const Listing& folder) {
    const std::lock_guard<std::mutex> hold(ahead.lock);
    return folder.state == Listing::State::Listed;
}

void AwaitListing(Ahead& ahead, const std::shared_ptr<Listing>& folder) {
    std::unique_lock<std::mutex> hold(ahead.lock);
    if (folder->state == Listing::State::Queued) {
        folder->state = Listing::State::Listing;
        hold.unlock();
        ListInto(*ahead.rules, folder, true);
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
}

}  // namespace vexa
