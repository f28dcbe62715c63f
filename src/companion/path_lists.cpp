#include "companion/path_lists.h"

#include "platform/tool_io.h"

namespace vexa {

bool ReadNamedInput(const std::string& name, std::string& text, std::string& reason) {
    if (name == "-") return ReadStandardInput(text, reason);
    return ReadWholeFile(name, text, reason);
}

std::vector<std::string> PathsOfList(std::string_view text, bool null_separated) {
    std::vector<std::string> paths;
    const char end = null_separated ? '\0' : '\n';
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t stop = text.find(end, start);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view path = text.substr(start, stop - start);
        if (!null_separated && !path.empty() && path.back() == '\r') path.remove_suffix(1);
        if (!path.empty()) paths.emplace_back(path);
        start = stop + 1;
    }
    return paths;
}

const char* ListSeparatorHint(std::string_view text, bool null_separated) {
    if (!null_separated && text.find('\0') != std::string_view::npos)
        return "holds NUL bytes, read here as parts of the paths: is it a list of -print0, for -0?";
    if (null_separated && text.find('\0') == std::string_view::npos &&
        text.find('\n') != std::string_view::npos)
        return "holds line ends and no NUL byte, read here as one path: is it a list of lines, without -0?";
    return nullptr;
}

bool ReadPathLists(const std::vector<std::string>& lists, bool null_separated,
                   std::vector<std::string>& paths, std::string& failed, std::string& reason,
                   std::vector<ListHint>& hints) {
    for (const std::string& list : lists) {
        std::string text;
        if (!ReadNamedInput(list, text, reason)) {
            failed = list;
            return false;
        }
        if (const char* hint = ListSeparatorHint(text, null_separated)) hints.push_back(ListHint{list, hint});
        const std::vector<std::string> listed = PathsOfList(text, null_separated);
        paths.insert(paths.end(), listed.begin(), listed.end());
    }
    return true;
}

bool ReadPathLists(const std::vector<std::string>& lists, bool null_separated,
                   std::vector<std::string>& paths, std::string& failed, std::string& reason) {
    std::vector<ListHint> hints;
    return ReadPathLists(lists, null_separated, paths, failed, reason, hints);
}

}  // namespace vexa
