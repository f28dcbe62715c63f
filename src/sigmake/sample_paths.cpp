// The sample files of a run: named, listed, or found in folders by the
// companion programs' one walk.
#include <algorithm>

#include "companion/path_walk.h"
#include "platform/tool_io.h"
#include "sigmake/sample.h"

namespace vexa {
namespace {

struct Found {
    std::vector<SamplePath>* paths;
    std::vector<std::string>* unreadable_folders;
};

bool Visit(void* context, const WalkEvent& event) {
    Found& found = *static_cast<Found*>(context);
    switch (event.kind) {
        // Found in a folder, a path is written with "/" on every platform,
        // so that messages, members and their order are the same bytes.
        case WalkEventKind::File:
            found.paths->push_back(
                SamplePath{event.named ? *event.path : SlashedPath(*event.path), !event.named});
            break;
        // A path named that leads nowhere is still a sample named: reading
        // it says why it is none.
        case WalkEventKind::NotFound:
        case WalkEventKind::FileUnreadable:
            if (event.named) found.paths->push_back(SamplePath{*event.path, false});
            break;
        case WalkEventKind::FolderUnreadable: found.unreadable_folders->push_back(*event.path); break;
        // Files in folders that are no regular files are no samples.
        case WalkEventKind::Skipped:
        case WalkEventKind::FolderStart:
        case WalkEventKind::Excluded:
        case WalkEventKind::Repeated: break;
    }
    return true;
}

}  // namespace

std::vector<SamplePath> ExpandSamplePaths(const std::vector<std::string>& named,
                                          const std::vector<std::string>& listed,
                                          std::vector<std::string>& unreadable_folders) {
    std::vector<SamplePath> paths;
    Found found{&paths, &unreadable_folders};
    // Links in folders are taken when they lead to a file, and never
    // followed into a folder, which may lead back up.
    WalkRules rules;
    rules.take_file_links = true;
    WalkPaths(named, rules, Visit, &found);
    for (const std::string& name : listed) paths.push_back(SamplePath{name, false});
    // Sorted, and each path once: a file named and found in a folder too
    // counts as named.
    std::sort(paths.begin(), paths.end(), [](const SamplePath& a, const SamplePath& b) {
        return a.path != b.path ? a.path < b.path : a.in_folder < b.in_folder;
    });
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const SamplePath& a, const SamplePath& b) { return a.path == b.path; }),
                paths.end());
    std::sort(unreadable_folders.begin(), unreadable_folders.end());
    return paths;
}

}  // namespace vexa
