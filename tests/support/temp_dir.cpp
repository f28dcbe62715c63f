#include "temp_dir.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace vexa_test {

bool WriteSparse(const std::string& path, const std::string& head, std::int64_t length,
                 const std::vector<std::pair<std::int64_t, std::string>>& patches) {
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        if (!file.write(head.data(), static_cast<std::streamsize>(head.size()))) return false;
    }
    std::error_code error;
    fs::resize_file(path, static_cast<std::uintmax_t>(length), error);
    if (error) return false;
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    for (const auto& patch : patches) {
        file.seekp(patch.first);
        file.write(patch.second.data(), static_cast<std::streamsize>(patch.second.size()));
    }
    return static_cast<bool>(file);
}

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() /
                                   ("vexa-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // Restore permissions a test took away, so everything can be removed.
    for (auto it = fs::recursive_directory_iterator(path, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(path, error);
}

std::string TempDir::At(const std::string& name) const { return (fs::path(path) / name).string(); }

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string full = At(name);
    std::ofstream file(full, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
}

std::string TempDir::Read(const std::string& name) const {
    std::ifstream file(At(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

ChangeDirectory::ChangeDirectory(const std::string& path) : previous(fs::current_path().string()) {
    fs::current_path(path);
}

ChangeDirectory::~ChangeDirectory() {
    std::error_code error;
    fs::current_path(previous, error);
}

}  // namespace vexa_test
