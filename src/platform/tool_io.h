// What the companion programs need of the platform besides the report's own
// tasks: standard streams whose every write is checked, files written and
// read whole, and threads that may fail to start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace vexa {

// Makes the standard streams safe as PrepareOutput does, and carry the
// bytes as they are (on Windows no LF becomes CR LF, and standard input is
// read whole, CR LF and 1Ah bytes included).
void PrepareToolStreams();

// A file the program writes: created, or emptied when it is there.
[[nodiscard]] bool CreateFileForWriting(const std::string& path, PlatformFile& file, std::string& reason);
[[nodiscard]] bool WriteFileAll(PlatformFile& file, const char* data, std::size_t size, std::string& reason);
// Closes the file; false when the system reports that written bytes were lost.
[[nodiscard]] bool CloseWrittenFile(PlatformFile& file, std::string& reason);

// Reads a whole file by its name, links followed: a regular file, a FIFO
// or a process substitution alike, read once to its end. A folder is
// refused with the system's reason.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason);
[[nodiscard]] bool ReadStandardInput(std::string& text, std::string& reason);

// A thread running `work(argument)`. Starting one can fail (a process limit,
// memory); the caller then goes on with the threads it has.
struct PlatformThread {
    std::intptr_t handle = 0;
    bool started = false;
};
[[nodiscard]] bool StartThread(void (*work)(void*), void* argument, PlatformThread& thread,
                               std::string& reason);
void JoinThread(PlatformThread& thread);

// The processors this process may run on (its affinity, so that a run
// under taskset counts those it was given); at least 1.
[[nodiscard]] std::size_t ProcessorsToRunOn();

// A seam for tests: from here on, thread start number `failing_start`
// (1-based) and every one after it fails as the system's would; 0 makes
// none fail. The platform twins ask ThreadStartFails at every start.
void FailThreadStartsFrom(std::int64_t failing_start);
[[nodiscard]] bool ThreadStartFails();

// What an open file is: its identity (device and file number; volume and
// file index on Windows), its number of names (hard links), its length and
// when it was last written, for telling one file reached twice and a file
// that changed while it was read.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    std::int64_t size = -1;
    std::int64_t modified = 0;  // in the platform's own ticks
};
[[nodiscard]] bool IdentifyOpenFile(const PlatformFile& file, FileIdentity& identity);
// What standard output is, when it is a file on a disk (not a terminal, a
// pipe or a device): a run that writes there can tell that file apart.
[[nodiscard]] bool IdentifyStandardOutput(FileIdentity& identity);

// The arguments as a Windows program takes them: one with "*" or "?" in its
// last part is expanded to the entries it matches, by the search the report
// uses for its own file name (hidden and system entries are not there),
// folders among them, in sorted order; one that matches nothing stays as
// it is. On POSIX systems the shell expands patterns, and a name with "*"
// is a name: the arguments stay as they are.
std::vector<std::string> ExpandArgumentPatterns(const std::vector<std::string>& args);

// Whether the system takes "\\" as a separator of paths too (Windows).
[[nodiscard]] bool BackslashSeparates();

// The path with "/" for every separator, where the system takes "\\" as
// one too (Windows), so that a name found in a folder reads the same on
// every platform; elsewhere the path as it is.
std::string SlashedPath(const std::string& path);

// Makes this thread's opens of files at a path (OpenFileAtPath, and the
// reads, identities and closes of the files it opens) go past the
// process's table of descriptors where the build and the system allow:
// io_uring's direct descriptors on Linux, so that threads opening files at
// once do not wait on each other for the table's lock. True when they do;
// false keeps the ordinary opens (Windows, builds without io_uring, a
// kernel that refuses it). Linked only into the programs that use it.
[[nodiscard]] bool OpenPastDescriptorTable();

// Whether OpenPastDescriptorTable can succeed here: the build has a way
// past the table and the system takes it (asked of the kernel once).
[[nodiscard]] bool CanOpenPastDescriptorTable();

// A seam for tests: while `keep`, OpenPastDescriptorTable keeps the
// ordinary opens (call it with no file of the thread open).
void KeepOrdinaryOpens(bool keep);

// The system's text for an error number of the C library.
std::string ReasonOfErrorNumber(int error);

}  // namespace vexa
