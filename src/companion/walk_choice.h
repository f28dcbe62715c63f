// What the walk does with an entry it meets, chosen in one place for the
// walk and for the listers ahead of it alike, and the paths it builds. Of
// the walk's own files only.
#pragma once

#include <cstddef>
#include <string>

#include "companion/path_walk.h"
#include "platform/platform.h"

namespace vexa {

enum class EntryAction { Examine, WalkInto, Skip, NotFound, Exclude };

struct EntryChoice {
    EntryAction action = EntryAction::Skip;
    const SkipReason* skip = nullptr;  // for Skip
};

// How many bytes of a path below the path named `named` are the named
// path's own, with the separator after it: what is left is the path below.
std::size_t RootOf(const std::string& named);

// The path of the entry `name` in `folder`, with "/" between them.
std::string JoinPath(const std::string& folder, const std::string& name);

// What the walk does with the entry at `path`, of kind `kind` (as listed,
// or as a path named is), that leads to an entry of kind `target` (itself,
// or where its link leads), or to nothing when `reached` is false, below
// the path named whose RootOf is `root`: so that a folder the walk will
// not go into is not listed ahead either.
EntryChoice ChooseEntry(const WalkRules& rules, const std::string& path, std::size_t root, EntryKind kind,
                        EntryKind target, bool reached, bool named);

}  // namespace vexa
