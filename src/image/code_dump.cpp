#include "image/code_dump.h"

#include "image/little_endian.h"

namespace vexa {

CodeDump ReadCodeDump(InputFile& image, const PeHeader& pe, const SectionTable& table) {
    // The mapped position is taken as signed: 0 (no section matched) and
    // 80000000h or more are refused, and the read then starts wherever the
    // last read of the file left off.
    const std::uint32_t mapped = FilePositionOfRva(table, AddressOfEntryPoint(pe) + 1u);
    SetImagePosition(image, SignedOf(mapped));

    CodeDump code;
    code.fill(' ');
    ReadImageBytes(image, code.data(), code.size());
    return code;
}

std::size_t CodeLength(std::int64_t file_length, const PeHeader& pe, const SectionTable& table) {
    const std::uint32_t entry = AddressOfEntryPoint(pe);
    if (entry == 0) return 0;
    const std::ptrdiff_t index = SectionOfRva(table, entry + 1u);
    if (index < 0 || SignedOf(FilePositionOfRva(table, entry + 1u)) <= 0) return 0;
    const SectionEntry& section = table[static_cast<std::size_t>(index)];
    if (entry < VirtualAddress(section)) return 0;  // one byte before the section
    const std::int64_t offset = static_cast<std::int64_t>(entry) - VirtualAddress(section);
    std::int64_t size = SizeOfRawData(section);
    if (VirtualSize(section) != 0 && VirtualSize(section) < size) size = VirtualSize(section);
    std::int64_t left = size - offset;
    const std::int64_t in_file =
        file_length - (static_cast<std::int64_t>(PointerToRawData(section)) + offset);
    if (in_file < left) left = in_file;
    if (left <= 0) return 0;
    return left < static_cast<std::int64_t>(kCodeDumpSize) ? static_cast<std::size_t>(left) : kCodeDumpSize;
}

}  // namespace vexa
