#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include "run_tool.h"

namespace vexa_test {
namespace {

void ReadBoth(int out_fd, int err_fd, ToolRun& run, bool close_out_early) {
    pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
    char buffer[65536];
    int open_count = 2;
    while (open_count > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            const ssize_t got = read(fds[k].fd, buffer, sizeof buffer);
            if (got > 0) (k == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(got));
            if (got <= 0 || (k == 0 && close_out_early)) {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open_count;
            }
        }
    }
}

// The child's own limits, and no descriptor of the test's open in it but
// the streams and `keep`, so that the limit on open files means as much
// as it says.
void LimitChild(const ChildLimits& limits, int keep) {
    if (limits.open_files > 0) {
        for (int fd = 3; fd < 1024; ++fd) {
            if (fd != keep) close(fd);
        }
        const rlimit files{limits.open_files, limits.open_files};
        if (setrlimit(RLIMIT_NOFILE, &files) != 0) _exit(125);
    }
    if (limits.address_space_bytes > 0) {
        const rlimit space{limits.address_space_bytes, limits.address_space_bytes};
        if (setrlimit(RLIMIT_AS, &space) != 0) _exit(125);
    }
}

ToolRun RunProgramWith(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd,
                       StdoutKind kind, const ChildLimits& limits, const char* input = "/dev/null") {
    ToolRun run;
    int out_pipe[2], err_pipe[2], rss_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(rss_pipe) != 0) return run;
#ifdef VEXA_RSS_PROBE
    const std::string probe = VEXA_RSS_PROBE;
#else
    const std::string probe;
#endif
    const std::string report_fd = std::to_string(rss_pipe[1]);
    std::vector<char*> argv;
    if (!probe.empty()) {
        argv.push_back(const_cast<char*>(probe.c_str()));
        argv.push_back(const_cast<char*>(report_fd.c_str()));
    }
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(127);
        const int in = open(input, O_RDONLY);
        if (in < 0) _exit(126);
        dup2(in, 0);
        if (kind == StdoutKind::Closed) {
            close(1);
        } else if (kind == StdoutKind::DevFull) {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, 1);
        } else {
            dup2(out_pipe[1], 1);
        }
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        close(rss_pipe[0]);
        // The tool must protect itself against a reader that went away.
        signal(SIGPIPE, SIG_DFL);
        LimitChild(limits, rss_pipe[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(rss_pipe[1]);
    ReadBoth(out_pipe[0], err_pipe[0], run, kind == StdoutKind::PipeClosedEarly);
    int status = 0;
    waitpid(pid, &status, 0);
    char rss[32] = {0};
    if (read(rss_pipe[0], rss, sizeof rss - 1) > 0) run.max_rss_kb = std::atol(rss);
    close(rss_pipe[0]);
    if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
    return run;
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd, StdoutKind kind) {
    return RunProgram(ToolPath(), args, cwd, kind);
}

ToolRun RunProgram(const std::string& tool, const std::vector<std::string>& args, const std::string& cwd,
                   StdoutKind kind) {
    return RunProgramWith(tool, args, cwd, kind, ChildLimits{});
}

ToolRun RunToolWithInput(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& input) {
    return RunProgramWith(ToolPath(), args, cwd, StdoutKind::Pipe, ChildLimits{}, input.c_str());
}

ToolRun RunProgramLimited(const std::string& program, const std::vector<std::string>& args,
                          const std::string& cwd, const ChildLimits& limits) {
    return RunProgramWith(program, args, cwd, StdoutKind::Pipe, limits);
}

}  // namespace vexa_test
