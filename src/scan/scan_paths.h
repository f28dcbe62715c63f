// The paths a scan walks: those named and those of the lists, as written
// without doubled separators, each once, and without those that lie inside
// a folder named too.
#pragma once

#include <string>
#include <vector>

#include "companion/tool_output.h"
#include "scan/scan_options.h"

namespace vexa {

// False, with a message said, when a list cannot be read.
[[nodiscard]] bool PathsToWalk(const ScanOptions& options, const ToolOutput& out,
                               std::vector<std::string>& paths);

}  // namespace vexa
