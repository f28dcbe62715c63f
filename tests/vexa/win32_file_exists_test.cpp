// The existence test and the open with the Windows rules.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>

#include "image/input_file.h"
#include "platform/platform.h"
#include "run/run.h"
#include "temp_dir.h"

namespace vexa {
namespace {

using vexa_test::TempDir;

TEST(Win32FileExistsTest, Table) {
    TempDir dir;
    dir.Write("plain.exe", "data");
    SetFileAttributesA(dir.Write("hidden.exe", "data").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(dir.Write("system.exe", "data").c_str(), FILE_ATTRIBUTE_SYSTEM);
    std::filesystem::create_directory(dir.At("sub"));
    std::filesystem::create_directory(dir.At("empty"));
    dir.Write("sub\\inner.dll", "data");
    struct Row {
        std::string name;
        bool expected;
    };
    const Row rows[] = {
        {dir.At("plain.exe"), true},     {dir.At("PLAIN.EXE"), true},
        {dir.At("hidden.exe"), false},   {dir.At("system.exe"), false},
        {dir.At("sub"), false},          {dir.At("nothing"), false},
        {dir.At("*.exe"), true},         {dir.At("*.com"), false},
        {dir.At("h*.exe"), false},     // only a hidden file matches
        {dir.At("sub") + "\\", true},  // every entry of the directory
        {dir.At("empty") + "\\", false}, {dir.At(std::string(300, 'x')), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FileExists(row.name), row.expected);
    }
}

TEST(Win32FileExistsTest, NameLongerThanTheSearchLimitIsNotCut) {
    TempDir dir;
    // A file whose name is the first part of a longer name given to the test.
    const std::string base = dir.At("");
    const std::string name = base + std::string(256 - base.size(), 'a');
    dir.Write(name.substr(base.size()), "data");
    EXPECT_FALSE(FileExists(name + std::string(40, 'a')));
}

TEST(Win32OpenImageTest, SharingAndRefusals) {
    TempDir dir;
    const std::string path = dir.Write("plain.exe", "data");
    {
        InputFile image;
        ASSERT_TRUE(OpenImage(image, path));
        // Others may go on reading and writing the image while it is open.
        HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(writer, INVALID_HANDLE_VALUE);
        CloseHandle(writer);
    }
    HANDLE holder = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    InputFile locked;
    EXPECT_FALSE(OpenImage(locked, path));
    CloseHandle(holder);
    for (const std::string& name : {std::string(""), dir.At("*.exe"), dir.At("pl?in.exe"), dir.At("NUL"),
                                    std::string("CON"), dir.At("nothing")}) {
        SCOPED_TRACE(name);
        InputFile image;
        EXPECT_FALSE(OpenImage(image, name));
    }
}

}  // namespace
}  // namespace vexa
