// Inputs named on a command line: a named file or standard input read
// whole, and the lists of paths read from them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// The whole of the file `name`, or of standard input for "-". False with
// the system's reason.
[[nodiscard]] bool ReadNamedInput(const std::string& name, std::string& text, std::string& reason);

// The paths of a list: one a line (LF, a CR before it dropped) or one per
// NUL, empty ones skipped.
std::vector<std::string> PathsOfList(std::string_view text, bool null_separated);

// What a list's bytes suggest when they are read the other way than they
// were written: NUL bytes in a list read by lines (written by find
// -print0?), or line ends and no NUL in one read by NULs. Nullptr when
// nothing does.
const char* ListSeparatorHint(std::string_view text, bool null_separated);

// A list and what its bytes suggest, as ListSeparatorHint gives it.
struct ListHint {
    std::string list;
    const char* hint = nullptr;
};

// The paths of each list (a file, or "-" for standard input) appended to
// `paths`. False when a list cannot be read: `failed` names it, `reason`
// says why.
[[nodiscard]] bool ReadPathLists(const std::vector<std::string>& lists, bool null_separated,
                                 std::vector<std::string>& paths, std::string& failed, std::string& reason);
// The same, with a hint for each list whose bytes suggest the other way.
[[nodiscard]] bool ReadPathLists(const std::vector<std::string>& lists, bool null_separated,
                                 std::vector<std::string>& paths, std::string& failed, std::string& reason,
                                 std::vector<ListHint>& hints);

}  // namespace vexa
