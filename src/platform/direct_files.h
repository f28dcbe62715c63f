// Files opened past the process's table of descriptors: a seam inside the
// POSIX twin, filled only by the programs that link a way to do it
// (vexa-scan's io_uring opens), so that the others need nothing more than
// the C and C++ libraries. The ordinary open, read, identity and close ask
// the ways of their thread first; a file they opened is marked `direct`.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/tool_io.h"

namespace vexa {

// What the way did with an open it was asked for.
enum class DirectOpen { Opened, Failed, NotTaken };

struct DirectFileWays {
    // Opens the regular file at `path` as OpenFileAtPath would; NotTaken
    // leaves the open to the ordinary path (nothing is open then).
    DirectOpen (*open)(const std::string& path, bool follow, PlatformFile& file, std::string& reason);
    // As ReadFileAt, for a file it opened.
    std::int64_t (*read)(const PlatformFile& file, std::int64_t offset, std::uint8_t* buffer,
                         std::size_t size);
    // As IdentifyOpenFile, for a file it opened.
    bool (*identify)(const PlatformFile& file, FileIdentity& identity);
    void (*close)(PlatformFile& file);
};

// A file's identity from what stat says of it, for the ordinary opens and
// the ways alike.
void IdentityOfStatus(const struct stat& status, FileIdentity& identity);

// The ways of this thread, or null (the ordinary opens).
void SetDirectFileWays(const DirectFileWays* ways);
[[nodiscard]] const DirectFileWays* DirectFileWaysOfThread();

}  // namespace vexa
