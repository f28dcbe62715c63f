#include <windows.h>

#include <cstdlib>
#include <thread>

#include "run_tool.h"

namespace vexa_test {
namespace {

struct PipeReader {
    HANDLE pipe;
    std::string* text;
};

DWORD WINAPI ReadAll(LPVOID param) {
    PipeReader* reader = static_cast<PipeReader*>(param);
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(reader->pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        reader->text->append(buffer, got);
    }
    return 0;
}

// Runs a raw command line with standard output of the given kind: a pipe
// read to its end or closed after the first bytes, no handle at all, or a
// handle that refuses writes (Windows has no full device). False, with no
// run, when the process could not be started.
bool RunToolRawOnce(const std::string& command_line, const std::string& cwd, StdoutKind kind,
                    const std::string& input, ToolRun& run) {
    run = ToolRun{};
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE out_read, out_write, err_read, err_write;
    if (!CreatePipe(&out_read, &out_write, &inherit, 0) || !CreatePipe(&err_read, &err_write, &inherit, 0))
        return false;
    SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
    const std::string in_name = input.empty() ? std::string("NUL") : cwd + "\\" + input;
    HANDLE null_in = CreateFileA(in_name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                 OPEN_EXISTING, 0, nullptr);
    // A handle that may only read: every write to it fails.
    HANDLE read_only = kind == StdoutKind::DevFull
                           ? CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                         OPEN_EXISTING, 0, nullptr)
                           : INVALID_HANDLE_VALUE;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in;
    startup.hStdOutput = kind == StdoutKind::Closed    ? nullptr
                         : kind == StdoutKind::DevFull ? read_only
                                                       : out_write;
    startup.hStdError = err_write;
    PROCESS_INFORMATION process{};
    std::string line = command_line;
    const BOOL started = CreateProcessA(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, cwd.c_str(),
                                        &startup, &process);
    CloseHandle(out_write);
    CloseHandle(err_write);
    CloseHandle(null_in);
    if (read_only != INVALID_HANDLE_VALUE) CloseHandle(read_only);
    if (!started) {
        CloseHandle(out_read);
        CloseHandle(err_read);
        return false;
    }
    PipeReader err_reader{err_read, &run.err};
    HANDLE err_thread = CreateThread(nullptr, 0, ReadAll, &err_reader, 0, nullptr);
    PipeReader out_reader{out_read, &run.out};
    if (kind == StdoutKind::PipeClosedEarly) {
        char buffer[65536];
        DWORD got = 0;
        if (ReadFile(out_read, buffer, sizeof buffer, &got, nullptr)) run.out.append(buffer, got);
        CloseHandle(out_read);
        out_read = INVALID_HANDLE_VALUE;
    } else {
        ReadAll(&out_reader);
    }
    WaitForSingleObject(err_thread, INFINITE);
    CloseHandle(err_thread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (out_read != INVALID_HANDLE_VALUE) CloseHandle(out_read);
    CloseHandle(err_read);
    return true;
}

// The same, started again when the system could not start the process or
// it ended with status -1 and wrote nothing, which no program of ours does:
// a loaded Wine now and then fails so, which is no run of the tool. One
// that fails so every time still gives that run.
ToolRun RunToolRawOn(const std::string& command_line, const std::string& cwd, StdoutKind kind,
                     const std::string& input = std::string()) {
    ToolRun run;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const bool started = RunToolRawOnce(command_line, cwd, kind, input, run);
        if (started && (run.status != -1 || !run.out.empty() || !run.err.empty())) break;
        Sleep(100);
    }
    return run;
}

}  // namespace

ToolRun RunToolRaw(const std::string& command_line, const std::string& cwd) {
    return RunToolRawOn(command_line, cwd, StdoutKind::Pipe);
}

namespace {

// One argument as the C runtime's command-line parser reads it back: bare
// when it holds no space, tab, line end or quote, otherwise in quotes, with
// each quote escaped by a backslash and the backslashes before a quote (or
// before the closing quote) doubled.
std::string QuotedArgument(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        quoted += c;
        backslashes = 0;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

}  // namespace

ToolRun RunToolWhileHeld(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& held, unsigned hold_ms, bool& held_open) {
    const HANDLE holder = CreateFileA(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    held_open = holder != INVALID_HANDLE_VALUE;
    if (!held_open) return ToolRun{};
    std::thread release([holder, hold_ms] {
        Sleep(hold_ms);
        CloseHandle(holder);
    });
    const ToolRun run = RunTool(args, cwd);
    release.join();
    return run;
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd, StdoutKind kind) {
    return RunProgram(ToolPath(), args, cwd, kind);
}

namespace {

std::string ProgramLine(const std::string& program, const std::vector<std::string>& args) {
    // vexa reads its raw command line: the arguments follow the quoted
    // program name as they are, joined by single spaces, the text the POSIX
    // build forms from its argument list. A tool that takes its arguments as
    // the C runtime splits them (VEXA_TOOL_ARGV set) gets each one quoted.
    const char* argv_mode = std::getenv("VEXA_TOOL_ARGV");
    const bool quote = argv_mode != nullptr && argv_mode[0] != '\0';
    std::string line = "\"" + program + "\"";
    for (const std::string& a : args) line += " " + (quote ? QuotedArgument(a) : a);
    return line;
}

}  // namespace

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                   StdoutKind kind) {
    return RunToolRawOn(ProgramLine(program, args), cwd, kind);
}

ToolRun RunToolWithInput(const std::vector<std::string>& args, const std::string& cwd,
                         const std::string& input) {
    return RunToolRawOn(ProgramLine(ToolPath(), args), cwd, StdoutKind::Pipe, input);
}

}  // namespace vexa_test
