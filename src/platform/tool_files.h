// What the companion programs need of the platform besides the report's own
// tasks: binary standard streams and file names that std::filesystem can
// take and give back without a conversion that fails.
#pragma once

#include <filesystem>
#include <string>

namespace vexa {

// The standard streams carry the bytes as they are: on Windows no LF
// written becomes CR LF, so a line that ends in CR LF stays so and every
// message is the same bytes as on POSIX systems, and standard input is
// read whole, CR LF and 1Ah bytes included.
void UseBinaryStandardStreams();

// The path of a file name as the tools take it from the command line and
// hand it to the file functions of platform.h: bytes on POSIX systems, the
// process's code page on Windows. Never fails; on Windows a byte that the
// code page cannot read becomes U+FFFD, which names no file.
std::filesystem::path PathOfName(const std::string& name);

// The file name of a path, in the same encoding, for the file functions
// and for messages. On Windows every separator is written "/", which the
// system takes as well, so that a name found in a folder reads the same on
// both platforms; a character that the code page cannot write becomes "?".
std::string NameOfPath(const std::filesystem::path& path);

}  // namespace vexa
