// The companion programs' checked streams, written and whole-read files and
// threads on POSIX systems.
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <cstring>
#include <thread>

#include "platform/direct_files.h"
#include "platform/tool_io.h"

namespace vexa {
namespace {

// strerror_r comes in two shapes; both are taken here.
[[maybe_unused]] const char* PickReason(int result, const char* buffer) {
    // The POSIX shape returns a number and leaves its message in the caller's buffer, which counts
    // only when that number is 0.
    return result == 0 ? buffer : "Unknown error";
}
// The GNU shape returns the message itself, which may lie outside the buffer, so the buffer is
// ignored.
[[maybe_unused]] const char* PickReason(const char* result, const char* /*buffer*/) { return result; }

// Packs the function and its argument into the one pointer that pthread_create hands on. It lives
// on the heap because StartThread may return before the new thread reads it.
struct ThreadStart {
    void (*work)(void*);
    void* argument;
};

void* RunThread(void* start) {
    // The new thread owns the block: it copies the contents and frees it before the work begins,
    // however long that runs.
    const ThreadStart what = *static_cast<ThreadStart*>(start);
    delete static_cast<ThreadStart*>(start);
    what.work(what.argument);
    return nullptr;
}

}  // namespace

std::string ReasonOfErrorNumber(int error) {
    char buffer[256] = {};
    // The return type of strerror_r selects the PickReason overload at compile time.
    return PickReason(strerror_r(error, buffer, sizeof buffer), buffer);
}

bool BackslashSeparates() { return false; }

std::string SlashedPath(const std::string& path) { return path; }

std::vector<std::string> ExpandArgumentPatterns(const std::vector<std::string>& args) { return args; }

void IdentityOfStatus(const struct stat& status, FileIdentity& identity) {
    identity.device = static_cast<std::uint64_t>(status.st_dev);
    identity.inode = static_cast<std::uint64_t>(status.st_ino);
    identity.links = static_cast<std::uint64_t>(status.st_nlink);
    identity.size = static_cast<std::int64_t>(status.st_size);
    // Seconds and nanoseconds become one count of nanoseconds: 2 s and 5 ns give 2000000005.
    identity.modified =
        static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
}

bool IdentifyOpenFile(const PlatformFile& file, FileIdentity& identity) {
    // The ways belong to the calling thread, so a direct file must be identified on a thread that
    // has them set.
    if (file.open && file.direct) return DirectFileWaysOfThread()->identify(file, identity);
    struct stat status;
    if (!file.open || fstat(static_cast<int>(file.handle), &status) != 0) return false;
    IdentityOfStatus(status, identity);
    return true;
}

std::size_t ProcessorsToRunOn() {
    // The set grows until it holds every processor the system numbers.
    for (std::size_t processors = 1024; processors <= (std::size_t{1} << 16); processors *= 2) {
        cpu_set_t* set = CPU_ALLOC(processors);
        if (set == nullptr) break;
        const std::size_t size = CPU_ALLOC_SIZE(processors);
        const bool got = sched_getaffinity(0, size, set) == 0;
        const int count = got ? CPU_COUNT_S(size, set) : 0;
        CPU_FREE(set);
        // Counts the processors the calling thread may use, not those installed: bound to 2 of 64,
        // it gets 2.
        if (got) return count > 0 ? static_cast<std::size_t>(count) : 1;
        // The kernel answers EINVAL when the set is too small for its mask, so the size doubles
        // from 1024 up to 65536; another error goes to the fallback below.
        if (errno != EINVAL) break;
    }
    const unsigned online = std::thread::hardware_concurrency();
    // hardware_concurrency may return 0 when it cannot tell; callers get at least 1.
    return online > 0 ? online : 1;
}

bool IdentifyStandardOutput(FileIdentity& identity) {
    struct stat status;
    if (fstat(STDOUT_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    PlatformFile output;
    output.handle = STDOUT_FILENO;
    output.open = true;
    return IdentifyOpenFile(output, identity);
}

void PrepareToolStreams() { PrepareOutput(); }

bool CreateFileForWriting(const std::string& path, PlatformFile& file, std::string& reason) {
    // O_TRUNC empties an existing file right here, so its old content is gone even if a later
    // write fails.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = ReasonOfErrorNumber(errno);
        return false;
    }
    file.handle = fd;
    file.open = true;
    return true;
}

bool WriteFileAll(PlatformFile& file, const char* data, std::size_t size, std::string& reason) {
    if (!file.open) {
        reason = ReasonOfErrorNumber(EBADF);
        return false;
    }
    if (WriteToHandle(file.handle, data, size, reason) == WriteOutcome::Written) return true;
    // WriteToHandle reports a closed pipe by its outcome alone and sets no reason, so the text is
    // supplied here.
    if (reason.empty()) reason = ReasonOfErrorNumber(EPIPE);
    return false;
}

bool CloseWrittenFile(PlatformFile& file, std::string& reason) {
    if (!file.open) return true;
    const int fd = static_cast<int>(file.handle);
    // Marked closed before the close is tried, so a failed close is not repeated on a number that
    // may by then belong to another file.
    file.open = false;
    file.handle = -1;
    if (close(fd) != 0 && errno != EINTR) {
        reason = ReasonOfErrorNumber(errno);
        return false;
    }
    return true;
}

namespace {

// A short read is not the end, as pipes often give less than asked; only 0 is. After a failure,
// the bytes already read stay in the text.
bool ReadToEnd(int fd, std::string& text, std::string& reason) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = ReasonOfErrorNumber(errno);
            return false;
        }
        if (got == 0) return true;
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason) {
    text.clear();
    // A FIFO blocks here until its writer opens it, as a reader of one
    // expects; a character device named (/dev/null, a terminal) is read as
    // standard input would be; a disk's device or a socket is not read.
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = ReasonOfErrorNumber(errno);
        return false;
    }
    struct stat status;
    // Asks the open descriptor rather than the path, so the file checked is the one read.
    if (fstat(fd, &status) != 0) {
        reason = ReasonOfErrorNumber(errno);
        close(fd);
        return false;
    }
    // A read-only open of a folder succeeds, so it is refused here.
    if (S_ISDIR(status.st_mode)) {
        reason = ReasonOfErrorNumber(EISDIR);
        close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode)) {
        reason = "Not a regular file";
        close(fd);
        return false;
    }
    const bool read_all = ReadToEnd(fd, text, reason);
    close(fd);
    return read_all;
}

bool ReadStandardInput(std::string& text, std::string& reason) {
    text.clear();
    return ReadToEnd(STDIN_FILENO, text, reason);
}

bool StartThread(void (*work)(void*), void* argument, PlatformThread& thread, std::string& reason) {
    // Reset first, so that JoinThread does nothing after a failed start.
    thread = PlatformThread{};
    if (ThreadStartFails()) {
        reason = ReasonOfErrorNumber(EAGAIN);
        return false;
    }
    auto* start = new ThreadStart{work, argument};
    pthread_t id;
    // pthread_create returns its error number and does not report through errno.
    const int result = pthread_create(&id, nullptr, RunThread, start);
    if (result != 0) {
        // RunThread never ran, so the block is still owned here; after a successful start it must
        // not be touched.
        delete start;
        reason = ReasonOfErrorNumber(result);
        return false;
    }
    thread.handle = static_cast<std::intptr_t>(id);
    thread.started = true;
    return true;
}

void JoinThread(PlatformThread& thread) {
    if (!thread.started) return;
    pthread_join(static_cast<pthread_t>(thread.handle), nullptr);
    // A thread may be joined only once; clearing this makes a second call return at once.
    thread.started = false;
}

}  // namespace vexa
