// Command line and standard output on POSIX systems.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "platform/platform.h"

namespace vexa {

void PrepareOutput() {
    // A reader that goes away must not kill the process: writes then fail
    // with EPIPE and are ignored like any other failed write.
    std::signal(SIGPIPE, SIG_IGN);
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

bool WriteStandardOutput(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = write(STDOUT_FILENO, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            // A standard output left non-blocking by the caller: wait until
            // it takes bytes again rather than lose the rest of the report.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd ready = {STDOUT_FILENO, POLLOUT, 0};
                if (poll(&ready, 1, -1) >= 0 && (ready.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0)
                    continue;
            }
            return false;
        }
        if (written == 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace vexa
