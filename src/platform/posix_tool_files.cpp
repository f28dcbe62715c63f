// The companion programs' streams and file names on POSIX systems: bytes as they
// are, no conversion.
#include "platform/tool_files.h"

namespace vexa {

void UseBinaryStandardStreams() {}

std::filesystem::path PathOfName(const std::string& name) { return std::filesystem::path(name); }

std::string NameOfPath(const std::filesystem::path& path) { return path.native(); }

}  // namespace vexa
