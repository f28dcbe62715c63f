// A UNIX domain socket bound to a path, for the tests of files that are
// sockets (POSIX only).
#pragma once

#include <string>

namespace vexa_test {

// A socket bound to `path`, which then names a socket in the file system;
// -1 where none could be made or bound (a path too long for the address
// included). The caller closes it.
int BoundUnixSocket(const std::string& path);

}  // namespace vexa_test
