#include "image/headers.h"

#include "image/little_endian.h"

namespace vexa {
namespace {

// IMAGE_DOS_HEADER
constexpr std::size_t kOffset_e_magic = 0;
constexpr std::size_t kOffset_e_lfanew = 60;

// IMAGE_NT_HEADERS32: signature, file header at 4, optional header at 24.
constexpr std::size_t kOffsetSignature = 0;
constexpr std::size_t kOffsetMachine = 4;
constexpr std::size_t kOffsetNumberOfSections = 6;
constexpr std::size_t kOffsetSizeOfOptionalHeader = 20;
constexpr std::size_t kOffsetAddressOfEntryPoint = 40;
constexpr std::size_t kOffsetBaseOfCode = 44;
constexpr std::size_t kOffsetSectionAlignment = 56;
constexpr std::size_t kOffsetFileAlignment = 60;
constexpr std::size_t kOffsetSubsystem = 92;
constexpr std::size_t kOffsetMagic = 24;
constexpr std::size_t kOffsetImageBase32 = 52;  // PE32: 4 bytes after BaseOfData
constexpr std::size_t kOffsetImageBase64 = 48;  // PE32+: 8 bytes where BaseOfData was
constexpr std::size_t kOffsetSizeOfImage = 80;
constexpr std::uint16_t kMagicPe32Plus = 0x20B;
constexpr std::size_t kOffsetDataDirectory = 120;
constexpr std::size_t kOffsetNumberOfRvaAndSizes32 = 116;  // PE32: just before the directories
constexpr std::size_t kOffsetNumberOfRvaAndSizes64 = 132;  // PE32+: 16 bytes further on
constexpr std::size_t kDataDirectoryEntrySize = 8;

constexpr std::uint16_t kDosMagic = 0x5A4D;         // "MZ"
constexpr std::uint32_t kPeSignature = 0x00004550;  // "PE\0\0"

}  // namespace

std::uint16_t e_magic(const DosHeader& dos) { return LoadU16Le(dos.bytes.data(), kOffset_e_magic); }
std::int32_t e_lfanew(const DosHeader& dos) {
    return SignedOf(LoadU32Le(dos.bytes.data(), kOffset_e_lfanew));
}

std::uint32_t Signature(const PeHeader& pe) { return LoadU32Le(pe.bytes.data(), kOffsetSignature); }
std::uint16_t Machine(const PeHeader& pe) { return LoadU16Le(pe.bytes.data(), kOffsetMachine); }
std::uint16_t NumberOfSections(const PeHeader& pe) {
    return LoadU16Le(pe.bytes.data(), kOffsetNumberOfSections);
}
std::uint16_t SizeOfOptionalHeader(const PeHeader& pe) {
    return LoadU16Le(pe.bytes.data(), kOffsetSizeOfOptionalHeader);
}
std::uint32_t AddressOfEntryPoint(const PeHeader& pe) {
    return LoadU32Le(pe.bytes.data(), kOffsetAddressOfEntryPoint);
}
std::uint32_t BaseOfCode(const PeHeader& pe) { return LoadU32Le(pe.bytes.data(), kOffsetBaseOfCode); }
std::uint32_t SectionAlignment(const PeHeader& pe) {
    return LoadU32Le(pe.bytes.data(), kOffsetSectionAlignment);
}
std::uint32_t FileAlignment(const PeHeader& pe) { return LoadU32Le(pe.bytes.data(), kOffsetFileAlignment); }
std::uint16_t Subsystem(const PeHeader& pe) { return LoadU16Le(pe.bytes.data(), kOffsetSubsystem); }
std::uint16_t Magic(const PeHeader& pe) { return LoadU16Le(pe.bytes.data(), kOffsetMagic); }
std::uint64_t ImageBase(const PeHeader& pe) {
    if (Magic(pe) == kMagicPe32Plus) return LoadU64Le(pe.bytes.data(), kOffsetImageBase64);
    return LoadU32Le(pe.bytes.data(), kOffsetImageBase32);
}
std::uint32_t SizeOfImage(const PeHeader& pe) { return LoadU32Le(pe.bytes.data(), kOffsetSizeOfImage); }
std::uint32_t DataDirectorySize(const PeHeader& pe, std::size_t index) {
    return LoadU32Le(pe.bytes.data(), kOffsetDataDirectory + kDataDirectoryEntrySize * index + 4);
}
std::size_t OwnDataDirectoryOffset(const PeHeader& pe, std::size_t index) {
    const bool wide = Magic(pe) == kMagicPe32Plus;
    // NumberOfRvaAndSizes ends the optional header's fields, before the
    // directories; both lie within the record in either layout.
    const std::size_t count_at = wide ? kOffsetNumberOfRvaAndSizes64 : kOffsetNumberOfRvaAndSizes32;
    const std::size_t entry_at = count_at + 4 + kDataDirectoryEntrySize * index;
    if (LoadU32Le(pe.bytes.data(), count_at) <= index ||
        kOffsetMagic + SizeOfOptionalHeader(pe) < entry_at + kDataDirectoryEntrySize)
        return 0;
    return entry_at;
}

ImageCheck CheckImage(InputFile& image, DosHeader& dos, PeHeader& pe) {
    return CheckImageOfLength(image, ImageLength(image), dos, pe);
}

ImageCheck CheckImageOfLength(InputFile& image, std::int64_t length, DosHeader& dos, PeHeader& pe) {
    if (length < static_cast<std::int64_t>(kDosHeaderSize)) return ImageCheck::ImageTooShort;
    ReadImageBytesAt(image, 1, dos.bytes.data(), dos.bytes.size());
    if (e_magic(dos) != kDosMagic) return ImageCheck::ImageNotExe;
    // The file must reach one byte past the end of the record. The sum is
    // taken in 64 bits, so a huge e_lfanew simply fails.
    const std::int64_t lfanew = e_lfanew(dos);
    if (lfanew < 0 || length < lfanew + static_cast<std::int64_t>(kPeHeaderSize) + 1) {
        return ImageCheck::ImageNotPe;
    }
    ReadImageBytesAt(image, lfanew + 1, pe.bytes.data(), pe.bytes.size());
    if (Signature(pe) != kPeSignature) return ImageCheck::ImageNotPe;
    return ImageCheck::ImageValid;
}

}  // namespace vexa
