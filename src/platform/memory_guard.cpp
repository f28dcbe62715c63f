// What happens when the program cannot allocate: the one place that meets
// every failed allocation of every thread, shared by the platform twins.
// A few failures are met from a reserve, where one is kept, which tells
// the program that memory ran short; past it the process ends with one
// line, never with an abort.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/platform.h"

namespace vexa {
namespace {

// The reserve: pieces given back one by one, one a failed allocation, so
// that threads that fail at once each find one. Each is large enough that
// the C library maps it apart and gives it back to the system when freed,
// which leaves room for any allocation, a thread's stack or a heap of its
// own included.
constexpr std::size_t kReservePieces = 8;
constexpr std::size_t kReservePiece = 1 << 20;

std::atomic<void*> g_reserve[kReservePieces];
std::atomic<bool> g_ran_short{false};
std::atomic<bool> g_ending{false};
// The line said at the end, made when the guard is set up: nothing is
// allocated once memory is gone.
char g_out_of_memory_line[128] = {};
int g_status = 1;

void OnFailedAllocation() {
    g_ran_short.store(true);
    for (std::atomic<void*>& piece : g_reserve) {
        void* given = piece.exchange(nullptr);
        if (given != nullptr) {
            std::free(given);
            return;  // the allocation is tried again
        }
    }
    // A second thread that meets the end waits for the first, which says
    // the line and ends the process.
    if (g_ending.exchange(true)) {
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    WriteStandardError(g_out_of_memory_line);
    std::_Exit(g_status);
}

}  // namespace

void GuardAllocations(const char* program, int status) {
    std::size_t length = std::strlen(program);
    const char* tail = ": out of memory\n";
    if (length + std::strlen(tail) >= sizeof g_out_of_memory_line) length = 0;
    std::memcpy(g_out_of_memory_line, program, length);
    std::memcpy(g_out_of_memory_line + length, tail, std::strlen(tail) + 1);
    g_status = status;
    std::set_new_handler(OnFailedAllocation);
}

void KeepMemoryReserve() {
    for (std::atomic<void*>& piece : g_reserve) {
        if (piece.load() == nullptr) piece.store(std::malloc(kReservePiece));
    }
}

bool MemoryRanShort() { return g_ran_short.load(); }

void NoteMemoryShort() { g_ran_short.store(true); }

bool MemoryAvailable(std::size_t size) { return BlocksAvailable(size, 1) == 1; }

std::size_t BlocksAvailable(std::size_t size, std::size_t most) {
    if (!AddressSpaceLimited()) return most;
    // A chain through the blocks themselves: counting them takes no memory
    // of its own.
    void* chain = nullptr;
    std::size_t count = 0;
    while (count < most && size >= sizeof(void*)) {
        void* block = std::malloc(size);
        if (block == nullptr) break;
        std::memcpy(block, &chain, sizeof chain);
        chain = block;
        ++count;
    }
    while (chain != nullptr) {
        void* next = nullptr;
        std::memcpy(&next, chain, sizeof next);
        std::free(chain);
        chain = next;
    }
    return count;
}

}  // namespace vexa
