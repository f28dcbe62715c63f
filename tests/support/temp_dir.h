// A fresh directory per test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vexa_test {

struct TempDir {
    std::string path;
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The full path of `name` inside the directory.
    std::string At(const std::string& name) const;
    // Writes `bytes` to `name` inside the directory; gives its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The bytes of `name` inside the directory ("" when it cannot be read).
    std::string Read(const std::string& name) const;
};

// Writes `head` at the start of a sparse file of `length` bytes at `path`,
// and each patch at its offset: a file of gigabytes that takes no room.
// False when it cannot be written.
[[nodiscard]] bool WriteSparse(const std::string& path, const std::string& head, std::int64_t length,
                               const std::vector<std::pair<std::int64_t, std::string>>& patches = {});

// Runs the rest of a scope with the working directory set to `path`.
struct ChangeDirectory {
    std::string previous;
    explicit ChangeDirectory(const std::string& path);
    ~ChangeDirectory();
};

}  // namespace vexa_test
