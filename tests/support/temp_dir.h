// A fresh directory per test, removed with everything in it at the end.
#pragma once

#include <string>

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

// Runs the rest of a scope with the working directory set to `path`.
struct ChangeDirectory {
    std::string previous;
    explicit ChangeDirectory(const std::string& path);
    ~ChangeDirectory();
};

}  // namespace vexa_test
