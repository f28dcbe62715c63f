// The existence test and the open against real directories (POSIX rules).
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "image/input_file.h"
#include "platform/platform.h"
#include "run/run.h"
#include "temp_dir.h"

namespace vexa {
namespace {

using vexa_test::TempDir;

struct Fixture {
    TempDir dir;
    Fixture() {
        dir.Write("plain.exe", "data");
        dir.Write(".hidden", "data");
        dir.Write("we[ir]d\\name", "data");
        std::filesystem::create_directory(dir.At("sub"));
        std::filesystem::create_directory(dir.At("empty"));
        std::filesystem::create_directory(dir.At("onlydirs"));
        std::filesystem::create_directory(dir.At("onlydirs/inner"));
        dir.Write("sub/inner.dll", "data");
        mkfifo(dir.At("pipe").c_str(), 0600);
        std::filesystem::create_symlink(dir.At("missing"), dir.At("dangling"));
        std::filesystem::create_symlink(dir.At("plain.exe"), dir.At("link.exe"));
        std::filesystem::create_directory_symlink(dir.At("sub"), dir.At("dirlink"));
    }
};

TEST(FileExistsTest, Table) {
    Fixture f;
    struct Row {
        std::string name;
        bool expected;
    };
    const Row rows[] = {
        {f.dir.At("plain.exe"), true},
        {f.dir.At(".hidden"), true},
        {f.dir.At("sub"), false},
        {f.dir.At("nothing"), false},
        {f.dir.At("pipe"), true},
        {f.dir.At("dangling"), false},
        {f.dir.At("link.exe"), true},
        {f.dir.At("dirlink"), false},
        {f.dir.At("*.exe"), true},
        {f.dir.At("*.com"), false},
        {f.dir.At("pl?in.exe"), true},
        {f.dir.At("pl?n.exe"), false},
        {f.dir.At("*hidden"), true},
        {f.dir.At("s*"), false},   // only a directory matches
        {f.dir.At("sub/"), true},  // every entry of the directory
        {f.dir.At("empty/"), false},
        {f.dir.At("onlydirs/"), false},
        {f.dir.At("we[ir]d\\name"), true},  // brackets and backslash are literal
        {f.dir.At("we[i]d\\name"), false},
        {f.dir.At("*/inner.dll"), false},  // a star in a directory part is literal
        {f.dir.At("sub/*.dll"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileExists(row.name), row.expected);
    }
}

TEST(FileExistsTest, RelativeNamesSearchTheCurrentDirectory) {
    Fixture f;
    vexa_test::ChangeDirectory cd(f.dir.path);
    EXPECT_TRUE(FileExists("plain.exe"));
    EXPECT_TRUE(FileExists("*.exe"));
    EXPECT_FALSE(FileExists("PLAIN.EXE"));
    EXPECT_FALSE(FileExists("."));
    EXPECT_FALSE(FileExists(".."));
}

TEST(OpenImageTest, OpensOnlyRegularFilesWithoutWildcards) {
    Fixture f;
    const int socket_fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = f.dir.At("sock");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_path.c_str());
    ASSERT_EQ(bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    struct Row {
        std::string name;
        bool expected;
    };
    const Row rows[] = {
        {f.dir.At("plain.exe"), true},  {f.dir.At("link.exe"), true}, {"", false},
        {f.dir.At("pl?in.exe"), false}, {f.dir.At("*.exe"), false},   {f.dir.At("sub"), false},
        {f.dir.At("pipe"), false},  // a FIFO with no writer, refused without blocking
        {socket_path, false},           {"/dev/zero", false},         {f.dir.At("nothing"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        InputFile image;
        EXPECT_EQ(OpenImage(image, row.name), row.expected);
        EXPECT_EQ(image.file.open, row.expected);
    }
    close(socket_fd);
}

TEST(OpenImageTest, UnreadableFileIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    Fixture f;
    chmod(f.dir.At("plain.exe").c_str(), 0);
    InputFile image;
    EXPECT_FALSE(OpenImage(image, f.dir.At("plain.exe")));
}

}  // namespace
}  // namespace vexa
