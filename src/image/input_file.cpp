#include "image/input_file.h"

#include <cstring>

namespace vexa {

bool OpenImage(InputFile& image, const std::string& name) {
    if (name.empty() || name.find_first_of("*?") != std::string::npos) return false;
    if (!OpenFileForReading(name, FileSharing::SharedReadWrite, image.file)) return false;
    image.position = 1;
    return true;
}

bool OpenImageAtPath(InputFile& image, const std::string& path, bool follow, std::string& reason) {
    if (!OpenFileAtPath(path, follow, image.file, reason)) return false;
    image.position = 1;
    return true;
}

std::int64_t ImageLength(const InputFile& image) {
    const std::int64_t length = FileLength(image.file);
    return length < 0 ? 0 : length;
}

bool SetImagePosition(InputFile& image, std::int64_t position) {
    if (position < 1) return false;
    image.position = position;
    return true;
}

void ReadImageBytes(InputFile& image, std::uint8_t* buffer, std::size_t size) {
    if (size == 0) return;
    // Read into scratch space first, so a failed read leaves the caller's
    // buffer exactly as it was.
    if (image.scratch.size() < size) image.scratch.resize(size);
    std::uint8_t* scratch = image.scratch.data();
    // Length 100, position 91, size 20: the read starts at offset 90 and gets 10 bytes, the other
    // 10 become 00h, and the position ends at 101.
    const std::int64_t got = ReadFileAt(image.file, image.position - 1, scratch, size);
    if (got < 0) return;
    const std::size_t inside = static_cast<std::size_t>(got);
    std::memcpy(buffer, scratch, inside);
    std::memset(buffer + inside, 0, size - inside);
    image.position += got;
}

void ReadImageBytesAt(InputFile& image, std::int64_t position, std::uint8_t* buffer, std::size_t size) {
    if (!SetImagePosition(image, position)) return;
    ReadImageBytes(image, buffer, size);
}

void CloseImage(InputFile& image) { CloseFile(image.file); }

}  // namespace vexa
