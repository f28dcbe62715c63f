// What the targets that run a companion program whole share: a small tree
// of files built from the input in a folder of the process's own, a test
// that a path named by the input stays inside it and can be read without
// waiting, and the process's standard streams put on files, a full device
// or a pipe nobody reads for the length of one run.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The sanitizers' own, where they are linked in.
extern "C" void __sanitizer_set_report_fd(void* fd) __attribute__((weak));

namespace vexa_fuzz {

namespace fs = std::filesystem;

// A sanitizer's report goes to a copy of standard error made now, so that
// one raised while a run's standard error is on a file is still seen.
inline void KeepSanitizerReports() {
    if (__sanitizer_set_report_fd == nullptr) return;
    const int kept = dup(2);
    if (kept >= 0) __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(kept)));
}

// A name of the tree: the bytes of a line, its slashes kept as folders but
// no part that leaves the tree, and not too long.
inline bool TreeName(std::string_view text, std::string& name) {
    name.clear();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t slash = text.find('/', start);
        if (slash == std::string_view::npos) slash = text.size();
        const std::string_view part = text.substr(start, slash - start);
        if (part.empty() || part == "." || part == ".." || part.size() > 40 ||
            part.find('\0') != std::string_view::npos)
            return false;
        if (!name.empty()) name += '/';
        name += part;
        start = slash + 1;
    }
    return !name.empty() && name.size() < 200;
}

// Builds the tree of the lines "d NAME", "f NAME\tLENGTH" (the LENGTH bytes
// after its line end are the file's), "l NAME\tTARGET" and "p NAME" (a
// FIFO) in `root`. Gives the regular files made.
inline std::set<std::string> BuildTree(const fs::path& root, std::string_view lines) {
    std::set<std::string> files;
    std::size_t start = 0;
    int entries = 0;
    while (start < lines.size() && entries < 40) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string_view::npos) end = lines.size();
        const std::string_view line = lines.substr(start, end - start);
        start = end + 1;
        if (line.size() < 3 || line[1] != ' ') continue;
        const std::size_t tab = line.find('\t');
        std::string name;
        if (!TreeName(line.substr(2, tab == std::string_view::npos ? std::string_view::npos : tab - 2), name))
            continue;
        const std::string_view rest =
            tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1);
        const fs::path path = root / name;
        std::error_code error;
        fs::create_directories(path.parent_path(), error);
        ++entries;
        switch (line[0]) {
            case 'd': fs::create_directories(path, error); break;
            case 'f': {
                std::size_t length = 0;
                for (const char ch : rest) {
                    if (ch < '0' || ch > '9' || length > (1u << 20)) break;
                    length = length * 10 + static_cast<std::size_t>(ch - '0');
                }
                // A last line without its line end has no bytes after it.
                const std::string_view content =
                    start < lines.size() ? lines.substr(start, length) : std::string_view();
                start += content.size();
                if (fs::exists(fs::symlink_status(path, error))) break;
                FILE* file = std::fopen(path.c_str(), "wb");
                if (file == nullptr) break;
                if (!content.empty()) std::fwrite(content.data(), 1, content.size(), file);
                std::fclose(file);
                files.insert(name);
                break;
            }
            case 'l':
                // Within the tree only: a link out of it could walk the system.
                if (!rest.empty() && rest[0] != '/' && rest.find("..") == std::string_view::npos &&
                    rest.find('\0') == std::string_view::npos)
                    fs::create_symlink(std::string(rest), path, error);
                break;
            case 'p': (void)mkfifo(path.c_str(), 0600); break;
            default: break;
        }
    }
    return files;
}

namespace detail {
inline std::vector<fs::path>& OwnFolders() {
    static std::vector<fs::path> folders;
    return folders;
}
inline void RemoveOwnFolders() {
    std::error_code error;
    for (const fs::path& folder : OwnFolders()) fs::remove_all(folder, error);
}
}  // namespace detail

// A folder of the process's own, named from `prefix`, in the system's
// place for such folders, removed when the process exits. Empty when none
// can be made.
inline fs::path MakeOwnFolder(const char* prefix) {
    std::error_code error;
    std::string folder = (fs::temp_directory_path(error) / (std::string(prefix) + "-XXXXXX")).string();
    if (error || mkdtemp(folder.data()) == nullptr) return {};
    if (detail::OwnFolders().empty()) std::atexit(detail::RemoveOwnFolders);
    detail::OwnFolders().push_back(folder);
    return folder;
}

// The process's own folder for its trees.
inline const fs::path& TreeRoot() {
    static const fs::path root = MakeOwnFolder("vexa-fuzz-tree");
    return root;
}

// Works in a folder of the process's own. False when it cannot be made or
// entered.
inline bool WorkInOwnFolder(const char* prefix) {
    const fs::path folder = MakeOwnFolder(prefix);
    return !folder.empty() && chdir(folder.c_str()) == 0;
}

// The folder `root`/t emptied and made again.
inline fs::path FreshTree(const fs::path& root) {
    std::error_code error;
    fs::remove_all(root / "t", error);
    fs::create_directories(root / "t", error);
    return root / "t";
}

// A path the input names, taken relative to the tree: true when it cannot
// leave the tree (not absolute, no "..") and reading or writing it cannot
// wait for another process (it is no FIFO, through links or not).
inline bool SafeInTree(const std::string& path) {
    if (!path.empty() && path[0] == '/') return false;
    if (path.find("..") != std::string::npos) return false;
    struct stat status;
    return stat(path.c_str(), &status) != 0 || !S_ISFIFO(status.st_mode);
}

// Where standard output goes for one run.
enum class OutputTarget { File, Null, Full, ClosedPipe, Closed };
constexpr unsigned kOutputTargets = 5;

// The process's standard streams on other files for one run: standard
// input from `input` (or /dev/null), standard output to `target` (a File
// is `output_file`), standard error to `error_file`. Restore() puts the
// process's own back.
struct Streams {
    int saved[3] = {-1, -1, -1};
};

inline bool MoveOnto(int fd, int onto) {
    if (fd < 0) return false;
    const bool moved = dup2(fd, onto) >= 0;
    close(fd);
    return moved;
}

inline bool Redirect(Streams& streams, const std::string& input, OutputTarget target,
                     const std::string& output_file, const std::string& error_file) {
    std::signal(SIGPIPE, SIG_IGN);
    for (int fd = 0; fd < 3; ++fd) streams.saved[fd] = dup(fd);
    bool ok = MoveOnto(open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY), 0);
    switch (target) {
        case OutputTarget::File:
            ok = MoveOnto(open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1) && ok;
            break;
        case OutputTarget::Null: ok = MoveOnto(open("/dev/null", O_WRONLY), 1) && ok; break;
        case OutputTarget::Full: ok = MoveOnto(open("/dev/full", O_WRONLY), 1) && ok; break;
        case OutputTarget::ClosedPipe: {
            int ends[2];
            if (pipe(ends) != 0) return false;
            close(ends[0]);
            ok = MoveOnto(ends[1], 1) && ok;
            break;
        }
        case OutputTarget::Closed: close(1); break;
    }
    return MoveOnto(open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2) && ok;
}

inline void Restore(Streams& streams) {
    for (int fd = 0; fd < 3; ++fd) {
        if (streams.saved[fd] >= 0) MoveOnto(streams.saved[fd], fd);
        streams.saved[fd] = -1;
    }
}

inline std::string ReadBack(const std::string& path) {
    std::string bytes;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return bytes;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
    std::fclose(file);
    return bytes;
}

}  // namespace vexa_fuzz
