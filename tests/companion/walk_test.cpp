// The companion programs' walk of the paths named: the same events in the
// same order whether each folder is listed when the walk comes to it or by
// threads ahead of it, on trees deep, wide and empty, with links and their
// loops, folders that change while walked, a visitor that ends the walk
// and threads that do not start.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "companion/path_walk.h"
#include "platform/tool_io.h"
#include "temp_dir.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using vexa_test::TempDir;

const char* KindName(vexa::WalkEventKind kind) {
    switch (kind) {
        case vexa::WalkEventKind::File: return "file";
        case vexa::WalkEventKind::NotFound: return "not-found";
        case vexa::WalkEventKind::FileUnreadable: return "file-unreadable";
        case vexa::WalkEventKind::FolderUnreadable: return "folder-unreadable";
        case vexa::WalkEventKind::Skipped: return "skipped";
        case vexa::WalkEventKind::FolderStart: return "folder-start";
        case vexa::WalkEventKind::Excluded: return "excluded";
        case vexa::WalkEventKind::Repeated: return "repeated";
    }
    return "?";
}

struct Recorder {
    std::string root;  // the temporary folder, taken off the paths
    bool folder_starts = false;
    std::size_t stop_after = static_cast<std::size_t>(-1);
    // Called once, at the first file, to change the tree while it is walked.
    void (*at_first_file)(const std::string& root) = nullptr;
    std::vector<std::string> events;
};

bool Record(void* context, const vexa::WalkEvent& event) {
    Recorder& recorder = *static_cast<Recorder*>(context);
    if (event.kind == vexa::WalkEventKind::FolderStart && !recorder.folder_starts) return true;
    // The temporary folder taken off, with the separator after it, which
    // is "\\" on Windows.
    std::string path = *event.path;
    if (path.compare(0, recorder.root.size(), recorder.root) == 0)
        path = path.substr(recorder.root.size() + 1);
    std::string line = std::string(KindName(event.kind)) + " " + path;
    if (event.follow) line += " follow";
    if (event.named) line += " named";
    if (event.skip != nullptr) line += std::string(" (") + event.skip->note + ")";
    if (!event.reason.empty()) line += " [reason]";
    recorder.events.push_back(line);
    if (event.kind == vexa::WalkEventKind::File && recorder.at_first_file != nullptr) {
        recorder.at_first_file(recorder.root + "/");
        recorder.at_first_file = nullptr;
    }
    return recorder.events.size() < recorder.stop_after;
}

// The events of a walk of `named` (inside `dir`), and whether it went to
// its end.
struct Walked {
    std::vector<std::string> events;
    bool whole = false;
};

Walked WalkOf(const TempDir& dir, const std::vector<std::string>& named, vexa::WalkRules rules,
              std::size_t listers, Recorder recorder = {}) {
    recorder.root = dir.path;
    std::vector<std::string> paths;
    for (const std::string& name : named) paths.push_back(dir.At(name));
    rules.listers = listers;
    Walked walked;
    walked.whole = vexa::WalkPaths(paths, rules, Record, &recorder);
    walked.events = std::move(recorder.events);
    return walked;
}

void Touch(const TempDir& dir, const std::string& name) {
    fs::create_directories(fs::path(dir.At(name)).parent_path());
    dir.Write(name, "MZ");
}

// A chain of folders 300 deep, a file and an empty folder beside each.
void DeepTree(const TempDir& dir) {
    std::string at = "t";
    for (int depth = 0; depth < 300; ++depth) {
        Touch(dir, at + "/a" + std::to_string(depth % 7));
        fs::create_directories(dir.At(at + "/c"));
        at += "/b";
    }
    Touch(dir, at + "/end");
}

// One folder of more entries than the listers may hold ahead, with
// folders among its files, and a wide folder in a folder.
void WideTree(const TempDir& dir) {
    for (int i = 0; i < 6000; ++i) Touch(dir, "t/w/f" + std::to_string(i * 7919 % 6000));
    for (int i = 0; i < 40; ++i) {
        for (int k = 0; k < 10; ++k) Touch(dir, "t/w/d" + std::to_string(i) + "/" + std::to_string(k));
    }
    for (int i = 0; i < 2000; ++i) Touch(dir, "t/x/y/g" + std::to_string(i));
    Touch(dir, "t/z");
}

// A folder of many files after a few folders of a few.
void LateWideFolder(const TempDir& dir) {
    for (int i = 0; i < 40; ++i) {
        for (int k = 0; k < 10; ++k) Touch(dir, "t/w/d" + std::to_string(i) + "/" + std::to_string(k));
    }
    for (int i = 0; i < 2000; ++i) Touch(dir, "t/x/y/g" + std::to_string(i));
    Touch(dir, "t/z");
}

// Thousands of empty folders, nested and side by side, and a few files.
void EmptyFolders(const TempDir& dir) {
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 30; ++c)
                fs::create_directories(
                    dir.At("t/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c)));
        }
        Touch(dir, "t/" + std::to_string(a) + "/5/17/file");
    }
}

struct TreeCase {
    const char* name;
    void (*make)(const TempDir&);
    std::vector<std::string> named;
    std::size_t least_events;  // so that no case passes by walking nothing
};

TEST(WalkTest, ListersAheadGiveTheEventsOfTheWalkAlone) {
    const TreeCase cases[] = {
        {"deep", DeepTree, {"t"}, 301},
        {"wide", WideTree, {"t"}, 8401},
        {"empty folders", EmptyFolders, {"t"}, 10},
        // Paths named: sorted, a folder named twice and one inside it, a
        // file, and a path that is not there.
        {"named", WideTree, {"t/x", "t/w/d3", "missing", "t/x", "t/z", "t/w/d3/4"}, 4013},
    };
    for (const TreeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.make(dir);
        const Walked alone = WalkOf(dir, c.named, {}, 0);
        EXPECT_TRUE(alone.whole);
        EXPECT_GE(alone.events.size(), c.least_events);
        for (const std::size_t listers : {1u, 2u, 7u, 32u}) {
            SCOPED_TRACE(listers);
            const Walked ahead = WalkOf(dir, c.named, {}, listers);
            EXPECT_TRUE(ahead.whole);
            EXPECT_EQ(ahead.events, alone.events);
        }
    }
}

TEST(WalkTest, EventsOfATreeInOrder) {
    TempDir dir;
    for (const char* name : {"t/b", "t/a/z", "t/a-b/x", "t/a/b/y", "t/Z"}) Touch(dir, name);
    fs::create_directories(dir.At("t/e"));
    const std::vector<std::string> events = {
        "file t/Z",           "folder-start t/a", "folder-start t/a/b", "file t/a/b/y",     "file t/a/z",
        "folder-start t/a-b", "file t/a-b/x",     "file t/b",           "folder-start t/e",
    };
    Recorder starts;
    starts.folder_starts = true;
    const Walked alone = WalkOf(dir, {"t"}, {}, 0, starts);
    // The folder named is listed first.
    ASSERT_FALSE(alone.events.empty());
    EXPECT_EQ(alone.events.front(), "folder-start t");
    EXPECT_EQ(std::vector<std::string>(alone.events.begin() + 1, alone.events.end()), events);
    // Ahead of the walk, a folder start tells only that the walk waits for
    // a folder; the other events are the same.
    std::vector<std::string> without_starts;
    for (const std::string& event : events) {
        if (event.compare(0, 12, "folder-start") != 0) without_starts.push_back(event);
    }
    EXPECT_EQ(WalkOf(dir, {"t"}, {}, 4).events, without_starts);
}

TEST(WalkTest, AVisitorThatEndsTheWalkEndsItAnywhere) {
    TempDir dir;
    WideTree(dir);
    // One folder named, and several, whose later ones are listed ahead.
    for (const std::vector<std::string>& named :
         {std::vector<std::string>{"t"}, std::vector<std::string>{"t/x", "t/w/d1", "t/w", "t/z", "t/x/y"}}) {
        const Walked whole = WalkOf(dir, named, {}, 0);
        for (const std::size_t stop : {1u, 2u, 33u, 4500u, 6001u, 8400u}) {
            for (const std::size_t listers : {0u, 3u, 16u}) {
                SCOPED_TRACE(named[0] + ": " + std::to_string(stop) + " events, " + std::to_string(listers) +
                             " listers");
                Recorder recorder;
                recorder.stop_after = stop;
                const Walked cut = WalkOf(dir, named, {}, listers, recorder);
                EXPECT_FALSE(cut.whole);
                EXPECT_EQ(cut.events,
                          std::vector<std::string>(whole.events.begin(),
                                                   whole.events.begin() + static_cast<std::ptrdiff_t>(stop)));
            }
        }
    }
}

TEST(WalkTest, ListersThatCannotStartLeaveTheWalkToItself) {
    TempDir dir;
    WideTree(dir);
    const Walked alone = WalkOf(dir, {"t"}, {}, 0);
    // 1: no lister starts; 2 and 5: one, and four.
    for (const std::int64_t failing : {1, 2, 5}) {
        SCOPED_TRACE(failing);
        vexa::FailThreadStartsFrom(failing);
        const Walked ahead = WalkOf(dir, {"t"}, {}, 8);
        vexa::FailThreadStartsFrom(0);
        EXPECT_TRUE(ahead.whole);
        EXPECT_EQ(ahead.events, alone.events);
    }
}

// The events of `walked` that lie outside `folder`, and those inside it.
void SplitAt(const std::vector<std::string>& walked, const std::string& folder,
             std::vector<std::string>& outside, std::vector<std::string>& inside) {
    for (const std::string& event : walked) {
        const std::size_t space = event.find(' ');
        const std::string path = event.substr(space + 1);
        const bool in =
            path.compare(0, folder.size(), folder) == 0 &&
            (path.size() == folder.size() || path[folder.size()] == ' ' || path[folder.size()] == '/');
        (in ? inside : outside).push_back(event);
    }
}

// A folder that goes away, or that cannot be read any more, while the walk
// is early in the tree: the walk or a lister ahead of it lists it, or the
// folder that holds it, before or after that, so its files are found, or
// some, or it cannot be read, or it is not there; nothing else changes.
// Alone, the walk comes to it after the change and finds `alone`.
void ExpectChangedFolder(void (*change)(const std::string& root), const char* folder,
                         const std::vector<std::string>& alone) {
    for (const std::size_t listers : {0u, 1u, 4u, 16u}) {
        SCOPED_TRACE(listers);
        TempDir dir;
        LateWideFolder(dir);
        const Walked before = WalkOf(dir, {"t"}, {}, 0);
        std::vector<std::string> outside, inside;
        SplitAt(before.events, folder, outside, inside);
        ASSERT_EQ(inside.size(), 2000u);
        Recorder recorder;
        recorder.at_first_file = change;
        const Walked walked = WalkOf(dir, {"t"}, {}, listers, recorder);
        EXPECT_TRUE(walked.whole);
        std::vector<std::string> walked_outside, walked_inside;
        SplitAt(walked.events, folder, walked_outside, walked_inside);
        EXPECT_EQ(walked_outside, outside);
        if (walked_inside.size() == 1 && walked_inside[0].compare(0, 17, "folder-unreadable") == 0) {
            EXPECT_EQ(walked_inside[0], std::string("folder-unreadable ") + folder + " [reason]");
        } else {
            // What was found is some of what was there, in its order.
            std::size_t at = 0;
            for (const std::string& event : walked_inside) {
                while (at < inside.size() && inside[at] != event) ++at;
                EXPECT_LT(at, inside.size()) << event;
            }
        }
        if (listers == 0) {
            EXPECT_EQ(walked_inside, alone);
        }
    }
}

// A list may hold a path with a NUL byte, which names no file: the
// system would take the path up to it, a folder whose own folders would
// each seem to be that folder again, without end.
TEST(WalkTest, APathWithANulByteIsNotFound) {
    TempDir dir;
    Touch(dir, "t/b.exe");
    Touch(dir, "t/sub/a.exe");
    const std::string cut("t\0sub", 5);
    for (const std::size_t listers : {0u, 2u}) {
        SCOPED_TRACE(listers);
        EXPECT_EQ(WalkOf(dir, {cut, "t"}, vexa::WalkRules{}, listers).events,
                  (std::vector<std::string>{"file t/b.exe", "file t/sub/a.exe",
                                            "not-found " + cut + " named [reason]"}));
    }
}

TEST(WalkTest, AFolderThatGoesAwayWhileWalked) {
    ExpectChangedFolder([](const std::string& root) { fs::remove_all(root + "t/x/y"); }, "t/x/y", {});
}

#ifndef _WIN32

TEST(WalkTest, AFolderThatBecomesUnreadableWhileWalked) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    ExpectChangedFolder([](const std::string& root) { fs::permissions(root + "t/x/y", fs::perms::none); },
                        "t/x/y", {"folder-unreadable t/x/y [reason]"});
}

TEST(WalkTest, LinksAndTheirLoopsAlikeAheadAndAlone) {
    TempDir dir;
    Touch(dir, "t/d/a.exe");
    Touch(dir, "t/d/e/b.exe");
    Touch(dir, "t/f/c.exe");
    fs::create_directories(dir.At("t/closed"));
    fs::create_symlink("..", dir.At("t/d/up"));          // a loop through a folder link
    fs::create_symlink("../../d", dir.At("t/d/e/top"));  // and one two folders up
    fs::create_symlink("../f", dir.At("t/d/side"));      // a folder walked twice, by two paths
    fs::create_symlink("d/a.exe", dir.At("t/link.exe"));
    fs::create_symlink("self", dir.At("t/self"));
    fs::create_symlink("nowhere", dir.At("t/dangling"));
    vexa::WalkRules follow;
    follow.follow_links = true;
    vexa::WalkRules file_links;
    file_links.take_file_links = true;
    const Walked followed = WalkOf(dir, {"t"}, follow, 0);
    EXPECT_EQ(followed.events, (std::vector<std::string>{
                                   "file t/d/a.exe follow",
                                   "file t/d/e/b.exe follow",
                                   "skipped t/d/e/top (skipped, a symbolic link loop)",
                                   "file t/d/side/c.exe follow",
                                   "skipped t/d/up (skipped, a symbolic link loop)",
                                   "not-found t/dangling [reason]",
                                   "file t/f/c.exe follow",
                                   "file t/link.exe follow",
                                   "not-found t/self [reason]",
                               }));
    for (const vexa::WalkRules& rules : {vexa::WalkRules{}, follow, file_links}) {
        const Walked alone = WalkOf(dir, {"t", "t/link.exe", "t/d/up"}, rules, 0);
        for (const std::size_t listers : {1u, 3u, 9u}) {
            SCOPED_TRACE(listers);
            EXPECT_EQ(WalkOf(dir, {"t", "t/link.exe", "t/d/up"}, rules, listers).events, alone.events);
        }
    }
}

#endif

}  // namespace
