// The platform layer: one plain header of whole tasks, with one twin of
// source files per platform behind it. The build picks the twin.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {

// An open file. `handle` means something only while `open` is true.
struct PlatformFile {
    std::intptr_t handle = -1;
    bool open = false;
    // The length the open itself saw, where it looked (a file opened for
    // reading on POSIX systems); -1 otherwise.
    std::int64_t length_at_open = -1;
    // The file was opened past the descriptor table (OpenPastDescriptorTable):
    // `handle` is a slot of the opening thread's own table, and the file is
    // read, identified and closed on that thread only.
    bool direct = false;
};

// Whether other processes may go on reading and writing a file we hold open.
enum class FileSharing { SharedReadWrite, Exclusive };

// Makes standard output safe to write to: a reader that went away or a
// closed stream must never end the process. A standard output that was
// closed when the process began is remembered: every write to it fails.
void PrepareOutput();

// Allocations that fail, of any thread, meet one handler: "PROGRAM: out
// of memory" goes to standard error and the process ends with `status`,
// never an abort. With a reserve kept (KeepMemoryReserve, for a program
// that can go on with less), the first few failures are met from it
// instead, and MemoryRanShort holds from then on.
void GuardAllocations(const char* program, int status);
void KeepMemoryReserve();
[[nodiscard]] bool MemoryRanShort();
// Tells the guard that the system refused memory outside an allocation of
// the program's own (a folder listing, say): MemoryRanShort holds from then.
void NoteMemoryShort();
// Whether `size` bytes could be allocated now; they are given back at once.
[[nodiscard]] bool MemoryAvailable(std::size_t size);
// How many blocks of `size` bytes, up to `most`, could be allocated at once
// now; they are given back at once. Without a limit on the address space
// (AddressSpaceLimited) all could, and nothing is tried.
[[nodiscard]] std::size_t BlocksAvailable(std::size_t size, std::size_t most);
// Whether the process's address space has a limit that a run may meet: a
// limit set on it (ulimit -v) on POSIX systems; on Windows always.
[[nodiscard]] bool AddressSpaceLimited();

// The text that follows the program's own name on the command line.
std::string ArgumentText(int argc, char** argv);

// The argument text cut from a raw command line that begins with the
// program's own name: a quoted name up to its closing quote, any other up
// to the first space or control byte, then the spaces after it.
std::string CutArgumentText(std::string_view command_line);

// How a write ended. A reader that went away (a closed pipe) is told apart
// from every other failure, which has the system's reason.
enum class WriteOutcome { Written, PipeClosed, Failed };

// The one write loop of the platform: every byte to an open handle (a file
// descriptor on POSIX systems, a HANDLE on Windows), short writes and
// interrupted ones continued, a handle left non-blocking waited for.
[[nodiscard]] WriteOutcome WriteToHandle(std::intptr_t handle, const char* data, std::size_t size,
                                         std::string& reason);

// Writes bytes to standard output exactly as given, through that loop;
// the caller decides what a failure means.
[[nodiscard]] WriteOutcome WriteStandardOutput(const char* data, std::size_t size, std::string& reason);

// Hands standard output on for good (closes it where the system reports a
// lost write at the close): the last chance to tell that bytes were lost.
[[nodiscard]] WriteOutcome CloseStandardOutput(std::string& reason);

// True when a directory search for `name` finds at least one entry that is
// a plain file: not a directory, not hidden or system where the platform
// has such marks, and not "." or "..".
[[nodiscard]] bool HasPlainEntry(const std::string& name);

// The existence test for a file name, of the image and of the signature
// file alike: true when `name` names at least one plain file.
[[nodiscard]] inline bool FileExists(const std::string& name) { return HasPlainEntry(name); }

// Opens an existing regular file for reading only. Refuses directories,
// devices, pipes and sockets without blocking. False leaves nothing open.
[[nodiscard]] bool OpenFileForReading(const std::string& name, FileSharing sharing, PlatformFile& file);

// The file's length in bytes now, or -1 when the platform cannot tell.
[[nodiscard]] std::int64_t FileLength(const PlatformFile& file);

// Reads up to `size` bytes at the 0-based `offset`, retrying short reads.
// Gives the number of bytes read (fewer only at the end of the file), or -1
// when the platform reports the read as failed.
[[nodiscard]] std::int64_t ReadFileAt(const PlatformFile& file, std::int64_t offset, std::uint8_t* buffer,
                                      std::size_t size);

void CloseFile(PlatformFile& file);

// Walking folders, for the tools that take many files (vexa-scan). Paths
// are bytes on POSIX and UTF-8 on Windows, where the twin converts them.

// What a directory entry or a path is. A symbolic link (a reparse point on
// Windows) is Link unless it was followed.
enum class EntryKind { File, Directory, Link, Fifo, Device, Socket, Other };

struct DirectoryEntry {
    std::string name;
    EntryKind kind = EntryKind::Other;
};

// A path's kind and, for telling folders apart, its identity (device and
// file number where the platform has them).
struct PathInfo {
    EntryKind kind = EntryKind::Other;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    // When InspectPath fails: nothing is there (rather than a folder on
    // the way that may not be searched, or another refusal).
    bool missing = false;
};

// The program's arguments after its own name, one string each.
std::vector<std::string> ArgumentList(int argc, char** argv);

// What `path` is, links followed when `follow`. Opens nothing, so a FIFO or
// device is never touched. False with the system's reason; a path with a
// NUL byte is not found.
[[nodiscard]] bool InspectPath(const std::string& path, bool follow, PathInfo& info, std::string& reason);

// The entries of a folder without "." and "..", in the system's order, each
// with its kind; links are not followed. False with the system's reason.
[[nodiscard]] bool ListFolder(const std::string& path, std::vector<DirectoryEntry>& entries,
                              std::string& reason);

// Opens a regular file for reading, shared with other readers and writers,
// without blocking and without following a final link unless `follow`.
// Anything else is refused. False leaves nothing open and gives the reason.
[[nodiscard]] bool OpenFileAtPath(const std::string& path, bool follow, PlatformFile& file,
                                  std::string& reason);

// How many more files and folders this process may hold open at once now,
// under its limit of open files (ulimit -n); a large number where the
// system sets no small one (Windows).
[[nodiscard]] std::size_t FreeFileSlots();

// Where a data file installed with the program lies: beside the program on
// Windows, in ../share/vexa/ from the program's folder elsewhere (so
// /usr/share/vexa/ for /usr/bin/). "" when the program's place is unknown.
std::string InstalledDataFile(const std::string& name);

// Standard error: whether it is a terminal, and its raw bytes.
[[nodiscard]] bool StandardErrorIsTerminal();
void WriteStandardError(std::string_view text);

// A seam for tests: counts the ReadFileAt calls of this thread from here on,
// and makes call number `failing_call` (1-based) fail as a failed read of
// the system would. 0 makes none fail. The platform twins ask ReadCallFails
// at every read.
void FailReadCall(std::int64_t failing_call);
[[nodiscard]] std::int64_t ReadCallsSoFar();
[[nodiscard]] bool ReadCallFails();

}  // namespace vexa
