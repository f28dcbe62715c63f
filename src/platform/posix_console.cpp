// Command line and standard output on POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/platform.h"
#include "platform/tool_io.h"

namespace vexa {
namespace {

// Standard output was closed when the process began: PrepareOutput put
// /dev/null in its place, which must not swallow the output unseen.
bool g_output_was_closed = false;

}  // namespace

void PrepareOutput() {
    // A reader that goes away must not kill the process: writes then fail
    // with EPIPE, which the write loop tells apart.
    std::signal(SIGPIPE, SIG_IGN);
    g_output_was_closed = fcntl(STDOUT_FILENO, F_GETFD) == -1 && errno == EBADF;
    // A standard stream that was closed is reopened on /dev/null, so no file
    // this process opens later can take its number.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened >= 0 && opened != fd) close(opened);
        }
    }
}

std::string ArgumentText(int argc, char** argv) {
    // The arguments after the program's name, joined by single spaces.
    std::string text;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) text += ' ';
        text += argv[i];
    }
    return text;
}

WriteOutcome WriteToHandle(std::intptr_t handle, const char* data, std::size_t size, std::string& reason) {
    const int fd = static_cast<int>(handle);
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written < 0 && errno == EINTR) continue;
        // A descriptor left non-blocking by the caller: wait until it takes
        // bytes again rather than lose the rest. The next write tells what
        // a hang-up or an error meant.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd ready = {fd, POLLOUT, 0};
            if (poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (written < 0 && errno == EPIPE) return WriteOutcome::PipeClosed;
        if (written <= 0) {
            reason = ReasonOfErrorNumber(written < 0 ? errno : EIO);
            return WriteOutcome::Failed;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return WriteOutcome::Written;
}

WriteOutcome WriteStandardOutput(const char* data, std::size_t size, std::string& reason) {
    if (g_output_was_closed) {
        reason = ReasonOfErrorNumber(EBADF);
        return WriteOutcome::Failed;
    }
    return WriteToHandle(STDOUT_FILENO, data, size, reason);
}

WriteOutcome CloseStandardOutput(std::string& reason) {
    if (g_output_was_closed) return WriteOutcome::Written;  // said at the first write
    // A file system that writes late (NFS, say) reports a lost write at the
    // close at the latest. Nothing waits for the disk: the bytes are the
    // system's once handed on.
    if (close(STDOUT_FILENO) != 0 && errno != EINTR) {
        reason = ReasonOfErrorNumber(errno);
        return WriteOutcome::Failed;
    }
    return WriteOutcome::Written;
}

}  // namespace vexa
