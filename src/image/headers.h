// The two header records, held as the bytes read from the file, and the
// check that makes a file a PE image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "image/input_file.h"

namespace vexa {

constexpr std::size_t kDosHeaderSize = 64;  // IMAGE_DOS_HEADER
constexpr std::size_t kPeHeaderSize = 248;  // IMAGE_NT_HEADERS32
constexpr std::size_t kDataDirectoryCount = 16;

struct DosHeader {
    std::array<std::uint8_t, kDosHeaderSize> bytes{};
};

struct PeHeader {
    std::array<std::uint8_t, kPeHeaderSize> bytes{};
};

enum class ImageCheck { ImageValid, ImageTooShort, ImageNotExe, ImageNotPe };

// Tests the freshly opened file and fills both records.
[[nodiscard]] ImageCheck CheckImage(InputFile& image, DosHeader& dos, PeHeader& pe);
// The same, for a file whose length (ImageLength) was just taken.
[[nodiscard]] ImageCheck CheckImageOfLength(InputFile& image, std::int64_t length, DosHeader& dos,
                                            PeHeader& pe);

// DOS header fields.
std::uint16_t e_magic(const DosHeader& dos);
std::int32_t e_lfanew(const DosHeader& dos);

// NT header fields, always at the places of the 32-bit layout.
std::uint32_t Signature(const PeHeader& pe);
std::uint16_t Machine(const PeHeader& pe);
std::uint16_t NumberOfSections(const PeHeader& pe);
std::uint16_t SizeOfOptionalHeader(const PeHeader& pe);
std::uint32_t AddressOfEntryPoint(const PeHeader& pe);
std::uint32_t BaseOfCode(const PeHeader& pe);
std::uint32_t SectionAlignment(const PeHeader& pe);
std::uint32_t FileAlignment(const PeHeader& pe);
std::uint16_t Subsystem(const PeHeader& pe);
// The optional header's Magic (10Bh PE32, 20Bh PE32+), and the two fields
// whose place depends on it: ImageBase is 32 bits wide in PE32 and 64 in
// PE32+, SizeOfImage lies at the same place in both.
std::uint16_t Magic(const PeHeader& pe);
std::uint64_t ImageBase(const PeHeader& pe);
std::uint32_t SizeOfImage(const PeHeader& pe);
std::uint32_t DataDirectorySize(const PeHeader& pe, std::size_t index);
// Where the image's own optional header (PE32 or PE32+, by its Magic) keeps
// data directory `index`: the 0-based offset of its entry from the start of
// the NT headers ("PE\0\0"), or 0 where the header declares fewer
// directories (NumberOfRvaAndSizes) or is too short to hold it. A PE32+
// image's entries lie 16 bytes further on than the 32-bit layout's, the
// later ones past the PeHeader record.
std::size_t OwnDataDirectoryOffset(const PeHeader& pe, std::size_t index);

}  // namespace vexa
