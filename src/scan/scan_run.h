// The run of vexa-scan: the walk of the paths, the workers and the writer
// that keeps the records in path order, from the options read.
#pragma once

#include "companion/tool_output.h"
#include "scan/scan_options.h"

namespace vexa {

// Runs the scan, its records into `out`; gives the exit status: 0 when
// every file was read, 1 when some file or folder could not be, 2 when the
// signature file named could not be read or the output not written.
[[nodiscard]] int RunScan(const ScanOptions& options, ToolOutput& out);

}  // namespace vexa
