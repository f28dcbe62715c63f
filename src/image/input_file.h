// The image file, read with 1-based positions; bytes past its end read as 00h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace vexa {

struct InputFile {
    PlatformFile file;
    std::int64_t position = 1;          // 1-based position of the next read
    std::vector<std::uint8_t> scratch;  // reads land here first, so a failed read changes nothing

    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    // A run that stops early leaves the file open; it is released with the run.
    ~InputFile() { CloseFile(file); }
};

// Opens the image for reading, shared with other readers and writers.
// Refuses an empty name and any name holding "*" or "?".
[[nodiscard]] bool OpenImage(InputFile& image, const std::string& name);

// The file's length in bytes at the time of the call (0 when unknown).
[[nodiscard]] std::int64_t ImageLength(const InputFile& image);

// Moves the read position to `position`; a position below 1 is refused and
// the read position stays. True when the position was taken.
bool SetImagePosition(InputFile& image, std::int64_t position);

// Reads `size` bytes at the read position: bytes inside the file are taken
// from it, bytes at or past its end become 00h. The position advances by the
// bytes that lay inside the file. A failed read leaves the buffer unchanged.
void ReadImageBytes(InputFile& image, std::uint8_t* buffer, std::size_t size);

// As ReadImageBytes after SetImagePosition; a position below 1 refuses the
// whole call and the buffer keeps its contents.
void ReadImageBytesAt(InputFile& image, std::int64_t position, std::uint8_t* buffer, std::size_t size);

// Opens a path as it stands, shared with other readers and writers, the
// final link followed only when `follow`: anything but a regular file is
// refused without blocking. False gives the system's reason.
[[nodiscard]] bool OpenImageAtPath(InputFile& image, const std::string& path, bool follow,
                                   std::string& reason);

void CloseImage(InputFile& image);

}  // namespace vexa
