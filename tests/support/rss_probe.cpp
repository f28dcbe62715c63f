// Runs a program and reports its peak resident memory. The test process
// that starts this probe may be large; the program is forked from this small
// process, so its peak is its own. Usage: rss_probe FD PROGRAM [ARG...]
// writes the peak in KiB to file descriptor FD and exits as the program did.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3) return 125;
    const int report_fd = std::atoi(argv[1]);
    const pid_t pid = fork();
    if (pid == 0) {
        close(report_fd);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    close(0);
    close(1);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) < 0) return 126;
    const std::string text = std::to_string(usage.ru_maxrss);
    if (write(report_fd, text.data(), text.size()) < 0) return 126;
    close(report_fd);
    if (WIFSIGNALED(status)) {
        std::signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}
