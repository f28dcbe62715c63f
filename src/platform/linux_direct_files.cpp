// Opens past the descriptor table on Linux: io_uring's direct descriptors.
// A thread that asks gets a ring of its own and a small table of registered
// files. An open puts the file into a free slot of that table, a read names
// the slot, and a close is queued to leave with the next submission. The
// process's table of descriptors, whose lock every thread's open and close
// would take, is not touched. The open reads the file's first 4 KiB in the
// same submission, and reads within them are answered from there: a file
// that is no image costs two system calls (a look at the path, and the
// open with its first read) where the ordinary path makes four (open,
// fstat, read, close).
#include <fcntl.h>
#include <liburing.h>
#include <sys/stat.h>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/direct_files.h"

namespace vexa {
namespace {

// Files one thread may hold open at once this way; an open beyond them
// takes the ordinary path. The scanner holds one, two with --hash.
constexpr unsigned kSlots = 8;
constexpr unsigned kRingEntries = 32;
// The largest read asked of the kernel at once (its length is 32 bits).
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
// The first bytes of a file, read with its open.
constexpr std::size_t kFirstBytes = 4096;

// What a completion was for: the low byte; a close's slot above it.
constexpr std::uint64_t kOpenDone = 1;
constexpr std::uint64_t kReadDone = 2;
constexpr std::uint64_t kCloseDone = 3;
constexpr std::uint64_t kFirstReadDone = 4;
// A result no completion has.
constexpr int kNotSeen = -1 - (1 << 30);

enum class SlotUse : unsigned char { Free, Open, Closing };

struct Slot {
    SlotUse use = SlotUse::Free;
    // A direct descriptor has no fstat: the identity is the path's.
    std::string path;
    bool follow = false;
    // The first identity asked for is the one seen at the open.
    bool identity_given = false;
    FileIdentity at_open;
    // The file's first bytes as the open read them (fewer when the file
    // ended there).
    std::array<std::uint8_t, kFirstBytes> first{};
    std::size_t first_size = 0;
};

struct Ring {
    io_uring ring{};
    bool ready = false;
    std::array<Slot, kSlots> slots;
    Ring() = default;
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;
    // Leaving the ring closes what its table still holds.
    ~Ring() {
        if (ready) io_uring_queue_exit(&ring);
    }
};

// The rings no thread holds. A ring is made once and kept for the process:
// a thread takes an idle one (or makes one) and gives it back when it
// ends, so that no ring is unmapped while threads run, which would stop
// every processor that runs one of them. They are left when the process
// ends, one thread alone.
struct IdleRings {
    std::mutex lock;
    std::vector<std::unique_ptr<Ring>> rings;
};

IdleRings& Idle() {
    static IdleRings idle;
    return idle;
}

void Settle(Ring& ring);

// The ring of this thread, given back when the thread ends.
struct HeldRing {
    std::unique_ptr<Ring> ring;
    HeldRing() = default;
    HeldRing(const HeldRing&) = delete;
    HeldRing& operator=(const HeldRing&) = delete;
    ~HeldRing() {
        if (ring == nullptr) return;
        // Every close is done before another thread may take the ring.
        Settle(*ring);
        IdleRings& idle = Idle();
        const std::lock_guard<std::mutex> hold(idle.lock);
        idle.rings.push_back(std::move(ring));
    }
};

thread_local HeldRing g_held;
std::atomic<bool> g_keep_ordinary{false};
// The kernel refused a ring once (too old, io_uring disabled, a limit):
// no thread asks again.
std::atomic<bool> g_refused{false};

bool LookAtPath(const std::string& path, bool follow, struct stat& status) {
    return (follow ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) == 0;
}

// A free entry of the submission queue, the queued ones handed on first
// when it is full.
io_uring_sqe* NextEntry(Ring& ring) {
    io_uring_sqe* entry = io_uring_get_sqe(&ring.ring);
    if (entry == nullptr) {
        io_uring_submit(&ring.ring);
        entry = io_uring_get_sqe(&ring.ring);
    }
    return entry;
}

// Takes one completion: a close's frees its slot.
std::uint64_t TakeCompletion(Ring& ring, io_uring_cqe* done, int& result) {
    const std::uint64_t what = done->user_data;
    result = done->res;
    io_uring_cqe_seen(&ring.ring, done);
    if ((what & 0xff) == kCloseDone) ring.slots[static_cast<std::size_t>(what >> 8)].use = SlotUse::Free;
    return what & 0xff;
}

// Hands on what is queued and waits for the completion of `what`, the one
// open or read in flight; the closes' completions are taken on the way,
// and a first read's result is left in `first_read`.
int Await(Ring& ring, std::uint64_t what, int* first_read = nullptr) {
    for (;;) {
        // A signal, or a full queue of completions, which the loop below
        // empties: the submission is tried again.
        const int submitted = io_uring_submit_and_wait(&ring.ring, 1);
        if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY)
            return submitted;
        io_uring_cqe* done = nullptr;
        while (io_uring_peek_cqe(&ring.ring, &done) == 0) {
            int result = 0;
            const std::uint64_t kind = TakeCompletion(ring, done, result);
            if (kind == kFirstReadDone && first_read != nullptr) *first_read = result;
            if (kind == what) return result;
        }
    }
}

// Waits until every close queued is done.
void Settle(Ring& ring) {
    for (;;) {
        io_uring_cqe* done = nullptr;
        while (io_uring_peek_cqe(&ring.ring, &done) == 0) {
            int result = 0;
            TakeCompletion(ring, done, result);
        }
        const bool closing = std::any_of(ring.slots.begin(), ring.slots.end(),
                                         [](const Slot& slot) { return slot.use == SlotUse::Closing; });
        if (!closing) return;
        const int submitted = io_uring_submit_and_wait(&ring.ring, 1);
        if (submitted < 0 && submitted != -EINTR && submitted != -EAGAIN && submitted != -EBUSY) return;
    }
}

// A free slot, closes that are done taken first; kSlots when every slot
// holds an open file.
unsigned FreeSlot(Ring& ring) {
    io_uring_cqe* done = nullptr;
    while (io_uring_peek_cqe(&ring.ring, &done) == 0) {
        int result = 0;
        TakeCompletion(ring, done, result);
    }
    for (;;) {
        bool closing = false;
        for (unsigned slot = 0; slot < kSlots; ++slot) {
            if (ring.slots[slot].use == SlotUse::Free) return slot;
            closing = closing || ring.slots[slot].use == SlotUse::Closing;
        }
        if (!closing) return kSlots;
        if (io_uring_submit_and_wait(&ring.ring, 1) < 0 || io_uring_peek_cqe(&ring.ring, &done) != 0)
            return kSlots;
        int result = 0;
        TakeCompletion(ring, done, result);
    }
}

DirectOpen OpenDirect(const std::string& path, bool follow, PlatformFile& file, std::string& reason) {
    if (g_held.ring == nullptr) return DirectOpen::NotTaken;
    Ring& ring = *g_held.ring;
    // Whatever is not a regular file is left to the ordinary open, which
    // refuses it with the reason it always gave. The look comes before the
    // open, so that no device or FIFO is opened this way.
    struct stat status;
    if (!LookAtPath(path, follow, status) || !S_ISREG(status.st_mode)) return DirectOpen::NotTaken;
    const unsigned slot = FreeSlot(ring);
    if (slot == kSlots) return DirectOpen::NotTaken;
    io_uring_sqe* entry = NextEntry(ring);
    if (entry == nullptr) return DirectOpen::NotTaken;
    // No O_CLOEXEC: a direct descriptor is in no table that a program
    // started from here could inherit, and the kernel refuses the flag.
    io_uring_prep_openat_direct(entry, AT_FDCWD, path.c_str(),
                                O_RDONLY | O_NONBLOCK | O_NOCTTY | (follow ? 0 : O_NOFOLLOW), 0, slot);
    entry->flags |= IOSQE_IO_LINK;
    entry->user_data = kOpenDone;
    // The first read follows the open, or is cancelled when it fails; its
    // completion comes after the open's.
    Slot& held = ring.slots[slot];
    io_uring_sqe* read = NextEntry(ring);
    io_uring_prep_read(read, static_cast<int>(slot), held.first.data(), kFirstBytes, 0);
    read->flags |= IOSQE_FIXED_FILE;
    read->user_data = kFirstReadDone;
    // Both completions are taken, the cancelled read's too.
    int first_read = kNotSeen;
    const int opened = Await(ring, kOpenDone, &first_read);
    if (first_read == kNotSeen) Await(ring, kFirstReadDone, &first_read);
    if (opened < 0) {
        reason = ReasonOfErrorNumber(-opened);
        return DirectOpen::Failed;
    }
    // A first read that failed is made again, and answered, as any read.
    held.first_size = first_read > 0 ? static_cast<std::size_t>(first_read) : 0;
    held.use = SlotUse::Open;
    held.path = path;
    held.follow = follow;
    held.identity_given = false;
    IdentityOfStatus(status, held.at_open);
    file.handle = static_cast<std::intptr_t>(slot);
    file.open = true;
    file.direct = true;
    file.length_at_open = held.at_open.size;
    return DirectOpen::Opened;
}

std::int64_t ReadDirect(const PlatformFile& file, std::int64_t offset, std::uint8_t* buffer,
                        std::size_t size) {
    Ring& ring = *g_held.ring;
    const Slot& held = ring.slots[static_cast<std::size_t>(file.handle)];
    // Answered from the first bytes when they hold the whole range. A range
    // past them is read, as the file may have grown since the open.
    const auto start = static_cast<std::uint64_t>(offset);
    if (start + size <= held.first_size) {
        if (size > 0) std::memcpy(buffer, held.first.data() + start, size);
        return static_cast<std::int64_t>(size);
    }
    std::size_t total = 0;
    while (total < size) {
        io_uring_sqe* entry = NextEntry(ring);
        if (entry == nullptr) return -1;
        const std::size_t asked = std::min(size - total, kMostAtOnce);
        io_uring_prep_read(entry, static_cast<int>(file.handle), buffer + total, static_cast<unsigned>(asked),
                           static_cast<std::uint64_t>(offset) + total);
        entry->flags |= IOSQE_FIXED_FILE;
        entry->user_data = kReadDone;
        const int got = Await(ring, kReadDone);
        if (got == -EINTR || got == -EAGAIN) continue;
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(total);
}

bool IdentifyDirect(const PlatformFile& file, FileIdentity& identity) {
    Slot& held = g_held.ring->slots[static_cast<std::size_t>(file.handle)];
    if (!held.identity_given) {
        held.identity_given = true;
        identity = held.at_open;
        return true;
    }
    struct stat status;
    if (!LookAtPath(held.path, held.follow, status)) return false;
    IdentityOfStatus(status, identity);
    return true;
}

// The close leaves with the next submission: it costs no call of its own.
void CloseDirect(PlatformFile& file) {
    Ring& ring = *g_held.ring;
    const auto slot = static_cast<unsigned>(file.handle);
    Slot& held = ring.slots[slot];
    held.path.clear();
    io_uring_sqe* entry = NextEntry(ring);
    if (entry == nullptr) {
        // No room even after a submission: the slot stays taken, and the
        // ring's end closes the file.
        held.use = SlotUse::Open;
        return;
    }
    io_uring_prep_close_direct(entry, slot);
    entry->user_data = kCloseDone | (std::uint64_t{slot} << 8);
    held.use = SlotUse::Closing;
}

constexpr DirectFileWays kDirectWays = {OpenDirect, ReadDirect, IdentifyDirect, CloseDirect};

// The kernel has each operation the opens use (open, read and close of
// direct descriptors came in 5.15, the sparse table in 5.19).
bool MakeRing(Ring& ring) {
    // The ring passes from thread to thread: no flag that ties it to one.
    if (io_uring_queue_init(kRingEntries, &ring.ring, 0) != 0) return false;
    io_uring_probe* probe = io_uring_get_probe_ring(&ring.ring);
    const bool has_all = probe != nullptr && io_uring_opcode_supported(probe, IORING_OP_OPENAT) != 0 &&
                         io_uring_opcode_supported(probe, IORING_OP_READ) != 0 &&
                         io_uring_opcode_supported(probe, IORING_OP_CLOSE) != 0;
    if (probe != nullptr) io_uring_free_probe(probe);
    if (!has_all || io_uring_register_files_sparse(&ring.ring, kSlots) != 0) {
        io_uring_queue_exit(&ring.ring);
        return false;
    }
    ring.ready = true;
    return true;
}

}  // namespace

bool OpenPastDescriptorTable() {
    if (g_keep_ordinary.load()) {
        SetDirectFileWays(nullptr);
        return false;
    }
    if (g_held.ring == nullptr) {
        IdleRings& idle = Idle();
        {
            const std::lock_guard<std::mutex> hold(idle.lock);
            if (!idle.rings.empty()) {
                g_held.ring = std::move(idle.rings.back());
                idle.rings.pop_back();
            }
        }
        if (g_held.ring == nullptr) {
            if (g_refused.load()) return false;
            auto made = std::make_unique<Ring>();
            if (!MakeRing(*made)) {
                g_refused.store(true);
                return false;
            }
            g_held.ring = std::move(made);
        }
    }
    SetDirectFileWays(&kDirectWays);
    return true;
}

bool CanOpenPastDescriptorTable() {
    if (g_keep_ordinary.load()) return false;
    if (g_held.ring != nullptr) return true;
    // A ring made and kept idle for the first thread that asks: the
    // answer of the kernel, kept.
    static const bool can = [] {
        auto made = std::make_unique<Ring>();
        if (!MakeRing(*made)) return false;
        IdleRings& idle = Idle();
        const std::lock_guard<std::mutex> hold(idle.lock);
        idle.rings.push_back(std::move(made));
        return true;
    }();
    return can;
}

void KeepOrdinaryOpens(bool keep) { g_keep_ordinary.store(keep); }

}  // namespace vexa
