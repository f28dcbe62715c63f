// Builds PE images for tests. The defaults make a valid PE32 console image
// for the 386; each test changes only the fields it is about.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vexa_test {

struct TestSection {
    std::string Name;  // up to 8 bytes, 00h-filled
    std::uint32_t VirtualSize = 0;
    std::uint32_t VirtualAddress = 0;
    std::uint32_t SizeOfRawData = 0;
    std::uint32_t PointerToRawData = 0;
};

struct ImageLayout {
    std::uint16_t e_magic = 0x5A4D;
    std::int64_t e_lfanew = 0x80;
    std::uint32_t Signature = 0x00004550;
    std::uint16_t Machine = 0x014C;
    int NumberOfSections = -1;  // -1: the number of `sections`
    std::uint16_t SizeOfOptionalHeader = 224;
    std::uint16_t Magic = 0x10B;
    std::uint32_t AddressOfEntryPoint = 0x1000;
    std::uint32_t BaseOfCode = 0x1000;
    std::uint32_t SectionAlignment = 0x1000;
    std::uint32_t FileAlignment = 0x200;
    std::uint16_t Subsystem = 3;
    std::uint32_t NumberOfRvaAndSizes = 16;
    std::array<std::uint32_t, 16> DirectorySizes{};
    std::array<std::uint32_t, 16> DirectoryRvas{};
    std::uint8_t MajorLinkerVersion = 0;
    std::uint8_t MinorLinkerVersion = 0;
    std::vector<TestSection> sections;
    std::int64_t file_length = -1;  // -1: just past the headers and all raw data
    // Extra bytes put at 0-based file offsets after the headers are written.
    std::vector<std::pair<std::int64_t, std::string>> patches;
};

// The image as bytes.
std::string BuildImage(const ImageLayout& layout);

// A PE32+ image for x86-64: optional header of 240 bytes, Magic 20Bh, and
// the 64-bit field layout from offset 24 of the optional header on.
std::string BuildImage64(const ImageLayout& layout, std::uint64_t SizeOfHeapCommit);

void StoreU16(std::string& bytes, std::int64_t offset, std::uint16_t value);
void StoreU32(std::string& bytes, std::int64_t offset, std::uint32_t value);

// Bytes from a list of hex pairs, such as "55 8B EC".
std::string HexBytes(const std::string& text);

struct RichEntry {
    std::uint32_t tool;  // product id << 16 | build
    std::uint32_t count;
};

// A Rich header at 80h of `image` (whose DOS stub must leave room for it),
// its key the checksum of the image's first 80h bytes and of `entries`,
// plus `key_error`.
void PutRichHeader(std::string& image, const std::vector<RichEntry>& entries, std::uint32_t key_error = 0);

}  // namespace vexa_test
