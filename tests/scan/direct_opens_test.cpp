// The scanner's opens past the descriptor table against the ordinary ones:
// for every kind of path, the same outcome, reason, length, identity and
// bytes at every offset, and more files open at once on one thread than
// the table of direct descriptors holds. Where the system has no way past
// the table (io_uring refused, a build without it) only the ordinary opens
// are tested, and the cases say so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/tool_io.h"
#include "temp_dir.h"

namespace vexa_test {
namespace {

namespace fs = std::filesystem;

// Everything an open tells, and the bytes of a set of reads.
struct Outcome {
    bool opened = false;
    bool direct = false;
    std::string reason;
    std::int64_t length_at_open = -1;
    std::int64_t length = -1;
    bool identified = false;
    vexa::FileIdentity identity;
    std::vector<std::string> reads;
};

// Offsets and sizes about the 4 KiB read with a direct open.
const std::vector<std::pair<std::int64_t, std::size_t>> kReads = {
    {0, 2},    {0, 64},     {60, 4},     {0, 4096},  {4095, 1}, {4090, 20},
    {4096, 8}, {100, 5000}, {9999, 100}, {20000, 4}, {0, 0},    {0, 1 << 16},
};

std::string Bytes(std::int64_t got, const std::vector<std::uint8_t>& buffer) {
    if (got < 0) return "failed";
    return std::string(buffer.begin(), buffer.begin() + got);
}

Outcome Open(const std::string& path, bool follow) {
    Outcome outcome;
    vexa::PlatformFile file;
    outcome.opened = vexa::OpenFileAtPath(path, follow, file, outcome.reason);
    if (!outcome.opened) return outcome;
    outcome.direct = file.direct;
    outcome.length_at_open = file.length_at_open;
    outcome.identified = vexa::IdentifyOpenFile(file, outcome.identity);
    for (const auto& [offset, size] : kReads) {
        std::vector<std::uint8_t> buffer(size);
        outcome.reads.push_back(Bytes(vexa::ReadFileAt(file, offset, buffer.data(), size), buffer));
    }
    outcome.length = vexa::FileLength(file);
    vexa::CloseFile(file);
    EXPECT_FALSE(file.open);
    return outcome;
}

// The outcome with the ordinary opens, and with the opens past the table
// where the system has them: `direct` says whether it had.
Outcome OrdinaryOpen(const std::string& path, bool follow) {
    vexa::KeepOrdinaryOpens(true);
    EXPECT_FALSE(vexa::OpenPastDescriptorTable());
    Outcome outcome = Open(path, follow);
    vexa::KeepOrdinaryOpens(false);
    return outcome;
}

Outcome PastTableOpen(const std::string& path, bool follow, bool& direct) {
    direct = vexa::OpenPastDescriptorTable();
    EXPECT_EQ(direct, vexa::CanOpenPastDescriptorTable());
    return Open(path, follow);
}

std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

TEST(DirectOpensTest, EveryKindOfPathOpensAsTheOrdinaryOpenDoes) {
    TempDir dir;
    dir.Write("empty", "");
    dir.Write("small", Pattern(100));
    dir.Write("block", Pattern(4096));
    dir.Write("large", Pattern(10000));
    fs::create_directories(dir.At("folder"));
    fs::create_symlink("small", dir.At("link"));
    fs::create_symlink("nowhere", dir.At("dangling"));
    fs::create_symlink("loop", dir.At("loop"));
    ASSERT_EQ(mkfifo(dir.At("fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        bool follow;
        bool opens;
        bool regular;  // a regular file, which the way past the table opens
    };
    const std::vector<Case> cases = {
        {"empty", false, true, true},      {"small", false, true, true},
        {"block", false, true, true},      {"large", false, true, true},
        {"large", true, true, true},       {"link", true, true, true},
        {"link", false, false, false},     {"dangling", true, false, false},
        {"dangling", false, false, false}, {"loop", true, false, false},
        {"missing", false, false, false},  {"folder", false, false, false},
        {"fifo", false, false, false},     {"small/under", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.follow ? ", links followed" : ""));
        const Outcome ordinary = OrdinaryOpen(dir.At(c.name), c.follow);
        bool direct = false;
        const Outcome past = PastTableOpen(dir.At(c.name), c.follow, direct);
        EXPECT_EQ(ordinary.opened, c.opens);
        EXPECT_FALSE(ordinary.direct);
        EXPECT_EQ(past.direct, direct && c.regular);
        EXPECT_EQ(past.opened, ordinary.opened);
        EXPECT_EQ(past.reason, ordinary.reason);
        if (!c.opens) {
            EXPECT_FALSE(ordinary.reason.empty());
        }
        EXPECT_EQ(past.length_at_open, ordinary.length_at_open);
        EXPECT_EQ(past.length, ordinary.length);
        EXPECT_EQ(past.identified, ordinary.identified);
        EXPECT_EQ(past.identity.device, ordinary.identity.device);
        EXPECT_EQ(past.identity.inode, ordinary.identity.inode);
        EXPECT_EQ(past.identity.links, ordinary.identity.links);
        EXPECT_EQ(past.identity.size, ordinary.identity.size);
        EXPECT_EQ(past.identity.modified, ordinary.identity.modified);
        EXPECT_EQ(past.reads, ordinary.reads);
        if (c.opens) {
            // The reads give the file's own bytes.
            const std::string whole = Pattern(static_cast<std::size_t>(ordinary.length_at_open));
            for (std::size_t i = 0; i < kReads.size(); ++i) {
                const auto [offset, size] = kReads[i];
                const std::string expected = offset >= static_cast<std::int64_t>(whole.size())
                                                 ? ""
                                                 : whole.substr(static_cast<std::size_t>(offset), size);
                EXPECT_EQ(past.reads[i], expected) << "read " << i;
            }
        }
    }
    vexa::KeepOrdinaryOpens(true);
    EXPECT_FALSE(vexa::OpenPastDescriptorTable());
    vexa::KeepOrdinaryOpens(false);
}

TEST(DirectOpensTest, MoreFilesOpenAtOnceThanTheTableHolds) {
    TempDir dir;
    constexpr std::size_t kFiles = 20;
    for (std::size_t i = 0; i < kFiles; ++i) dir.Write("f" + std::to_string(i), Pattern(10 + 300 * i));
    const bool direct = vexa::OpenPastDescriptorTable();
    // Three rounds, so that the slots closed are taken again.
    for (int round = 0; round < 3; ++round) {
        std::vector<vexa::PlatformFile> files(kFiles);
        std::size_t direct_files = 0;
        for (std::size_t i = 0; i < kFiles; ++i) {
            std::string reason;
            ASSERT_TRUE(vexa::OpenFileAtPath(dir.At("f" + std::to_string(i)), false, files[i], reason))
                << reason;
            if (files[i].direct) ++direct_files;
        }
        EXPECT_EQ(direct_files > 0, direct);
        EXPECT_LT(direct_files, kFiles);
        // Read in the reverse order of the opens.
        for (std::size_t i = kFiles; i-- > 0;) {
            const std::string expected = Pattern(10 + 300 * i);
            std::vector<std::uint8_t> buffer(expected.size() + 10);
            const std::int64_t got = vexa::ReadFileAt(files[i], 0, buffer.data(), buffer.size());
            EXPECT_EQ(Bytes(got, buffer), expected) << "file " << i;
        }
        for (vexa::PlatformFile& file : files) vexa::CloseFile(file);
    }
}

TEST(DirectOpensTest, AFileThatChangesShowsItsNewIdentity) {
    TempDir dir;
    const std::string path = dir.Write("grows", Pattern(100));
    for (const bool past : {false, true}) {
        SCOPED_TRACE(past ? "past the table" : "ordinary");
        vexa::KeepOrdinaryOpens(!past);
        (void)vexa::OpenPastDescriptorTable();
        vexa::PlatformFile file;
        std::string reason;
        ASSERT_TRUE(vexa::OpenFileAtPath(path, false, file, reason)) << reason;
        vexa::FileIdentity before, after;
        ASSERT_TRUE(vexa::IdentifyOpenFile(file, before));
        EXPECT_EQ(before.size, 100);
        {
            const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(write(fd, "more", 4), 4);
            close(fd);
        }
        ASSERT_TRUE(vexa::IdentifyOpenFile(file, after));
        EXPECT_EQ(after.size, 104);
        EXPECT_EQ(after.inode, before.inode);
        EXPECT_EQ(vexa::FileLength(file), 104);
        std::vector<std::uint8_t> buffer(200);
        EXPECT_EQ(Bytes(vexa::ReadFileAt(file, 100, buffer.data(), buffer.size()), buffer), "more");
        vexa::CloseFile(file);
        vexa::KeepOrdinaryOpens(false);
        // Back to the 100 bytes for the next round.
        fs::resize_file(path, 100);
    }
}

}  // namespace
}  // namespace vexa_test
