// A chain of folders deeper than the system takes a path whole (PATH_MAX
// bytes), for the tests of long paths (POSIX only). It is made, written in
// and removed through descriptors, since no call may get such a path whole.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace vexa_test {

// The folder's name at every level of a chain: 200 bytes, so that 21
// levels pass 4096 bytes and 41 pass 8192.
extern const std::string kChainLevel;

// `levels` folders, each named kChainLevel in the one before, below the
// folder `root`; removed from the bottom up, with what was made in them.
struct DeepChain {
    std::vector<int> folders;                               // folders[k]: k levels below `root`
    std::vector<std::pair<std::size_t, std::string>> made;  // level, name (not a folder)
    bool whole = true;                                      // every level was made

    DeepChain(const std::string& root, std::size_t levels);
    DeepChain(const DeepChain&) = delete;
    DeepChain& operator=(const DeepChain&) = delete;
    ~DeepChain();

    // A file of `bytes`, or a symbolic link to `target`, named `name` in
    // the folder at `level`. False when it cannot be made.
    [[nodiscard]] bool Write(std::size_t level, const std::string& name, const std::string& bytes);
    [[nodiscard]] bool Link(std::size_t level, const std::string& name, const std::string& target);
};

// The path of the folder `levels` below `root`, as a walk writes it.
std::string ChainPath(const std::string& root, std::size_t levels);

}  // namespace vexa_test
