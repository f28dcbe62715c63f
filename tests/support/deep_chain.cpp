#include "deep_chain.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vexa_test {

const std::string kChainLevel(200, 'd');

DeepChain::DeepChain(const std::string& root, std::size_t levels) {
    const int top = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    whole = top >= 0;
    if (whole) folders.push_back(top);
    for (std::size_t k = 1; whole && k <= levels; ++k) {
        whole = mkdirat(folders.back(), kChainLevel.c_str(), 0755) == 0;
        if (!whole) break;
        const int next = openat(folders.back(), kChainLevel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (next < 0) {
            unlinkat(folders.back(), kChainLevel.c_str(), AT_REMOVEDIR);
            whole = false;
            break;
        }
        folders.push_back(next);
    }
}

DeepChain::~DeepChain() {
    for (const auto& entry : made) unlinkat(folders[entry.first], entry.second.c_str(), 0);
    for (std::size_t k = folders.size(); k-- > 1;) {
        close(folders[k]);
        unlinkat(folders[k - 1], kChainLevel.c_str(), AT_REMOVEDIR);
    }
    if (!folders.empty()) close(folders[0]);
}

bool DeepChain::Write(std::size_t level, const std::string& name, const std::string& bytes) {
    if (level >= folders.size()) return false;
    const int fd = openat(folders[level], name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    made.emplace_back(level, name);
    const bool written = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
}

bool DeepChain::Link(std::size_t level, const std::string& name, const std::string& target) {
    if (level >= folders.size() || symlinkat(target.c_str(), folders[level], name.c_str()) != 0) return false;
    made.emplace_back(level, name);
    return true;
}

std::string ChainPath(const std::string& root, std::size_t levels) {
    std::string path = root;
    for (std::size_t k = 0; k < levels; ++k) path += "/" + kChainLevel;
    return path;
}

}  // namespace vexa_test
