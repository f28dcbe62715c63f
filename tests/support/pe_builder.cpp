#include "pe_builder.h"

#include <algorithm>
#include <cstdlib>

namespace vexa_test {
namespace {

void Grow(std::string& bytes, std::int64_t end) {
    if (static_cast<std::int64_t>(bytes.size()) < end) bytes.resize(static_cast<std::size_t>(end), '\0');
}

std::int64_t NaturalLength(const ImageLayout& layout, std::int64_t table_end) {
    std::int64_t end = table_end;
    for (const TestSection& s : layout.sections) {
        end = std::max(end, static_cast<std::int64_t>(s.PointerToRawData) + s.SizeOfRawData);
    }
    for (const auto& patch : layout.patches) {
        end = std::max(end, patch.first + static_cast<std::int64_t>(patch.second.size()));
    }
    return end + 1;
}

std::string Finish(std::string bytes, const ImageLayout& layout, std::int64_t table) {
    for (std::size_t i = 0; i < layout.sections.size() && layout.e_lfanew >= 0; ++i) {
        const TestSection& s = layout.sections[i];
        const std::int64_t at = table + 40 * static_cast<std::int64_t>(i);
        Grow(bytes, at + 40);
        for (std::size_t k = 0; k < 8 && k < s.Name.size(); ++k)
            bytes[static_cast<std::size_t>(at) + k] = s.Name[k];
        StoreU32(bytes, at + 8, s.VirtualSize);
        StoreU32(bytes, at + 12, s.VirtualAddress);
        StoreU32(bytes, at + 16, s.SizeOfRawData);
        StoreU32(bytes, at + 20, s.PointerToRawData);
    }
    const std::int64_t table_end = table + 40 * static_cast<std::int64_t>(layout.sections.size());
    const std::int64_t length =
        layout.file_length >= 0 ? layout.file_length : NaturalLength(layout, table_end);
    for (const auto& patch : layout.patches) {
        Grow(bytes, patch.first + static_cast<std::int64_t>(patch.second.size()));
        std::copy(patch.second.begin(), patch.second.end(),
                  bytes.begin() + static_cast<std::ptrdiff_t>(patch.first));
    }
    bytes.resize(static_cast<std::size_t>(length), '\0');
    return bytes;
}

std::string Headers(const ImageLayout& layout, std::int64_t nt_size) {
    std::string bytes;
    Grow(bytes, 64);
    StoreU16(bytes, 0, layout.e_magic);
    StoreU32(bytes, 60, static_cast<std::uint32_t>(layout.e_lfanew));
    const std::int64_t nt = layout.e_lfanew;
    if (nt < 0) return bytes;  // no NT headers to place
    Grow(bytes, nt + nt_size);
    StoreU32(bytes, nt, layout.Signature);
    StoreU16(bytes, nt + 4, layout.Machine);
    const int count =
        layout.NumberOfSections >= 0 ? layout.NumberOfSections : static_cast<int>(layout.sections.size());
    StoreU16(bytes, nt + 6, static_cast<std::uint16_t>(count));
    StoreU16(bytes, nt + 20, layout.SizeOfOptionalHeader);
    StoreU16(bytes, nt + 22, 0x0102);
    StoreU16(bytes, nt + 24, layout.Magic);
    bytes[static_cast<std::size_t>(nt + 26)] = static_cast<char>(layout.MajorLinkerVersion);
    bytes[static_cast<std::size_t>(nt + 27)] = static_cast<char>(layout.MinorLinkerVersion);
    StoreU32(bytes, nt + 40, layout.AddressOfEntryPoint);
    StoreU32(bytes, nt + 44, layout.BaseOfCode);
    StoreU32(bytes, nt + 56, layout.SectionAlignment);
    StoreU32(bytes, nt + 60, layout.FileAlignment);
    StoreU16(bytes, nt + 92, layout.Subsystem);
    return bytes;
}

}  // namespace

void StoreU16(std::string& bytes, std::int64_t offset, std::uint16_t value) {
    Grow(bytes, offset + 2);
    for (int k = 0; k < 2; ++k)
        bytes[static_cast<std::size_t>(offset + k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

void StoreU32(std::string& bytes, std::int64_t offset, std::uint32_t value) {
    Grow(bytes, offset + 4);
    for (int k = 0; k < 4; ++k)
        bytes[static_cast<std::size_t>(offset + k)] = static_cast<char>((value >> (8 * k)) & 0xFF);
}

std::string BuildImage(const ImageLayout& layout) {
    std::string bytes = Headers(layout, 248);
    const std::int64_t nt = layout.e_lfanew;
    if (nt < 0) return Finish(bytes, layout, 0);
    StoreU32(bytes, nt + 116, layout.NumberOfRvaAndSizes);
    for (std::size_t i = 0; i < 16; ++i) {
        StoreU32(bytes, nt + 120 + 8 * static_cast<std::int64_t>(i), layout.DirectoryRvas[i]);
        StoreU32(bytes, nt + 124 + 8 * static_cast<std::int64_t>(i), layout.DirectorySizes[i]);
    }
    return Finish(bytes, layout, nt + 24 + layout.SizeOfOptionalHeader);
}

std::string BuildImage64(const ImageLayout& layout, std::uint64_t SizeOfHeapCommit) {
    ImageLayout wide = layout;
    std::string bytes = Headers(wide, 24 + 240);
    const std::int64_t nt = layout.e_lfanew;
    StoreU16(bytes, nt + 24, 0x20B);
    // PE32+: BaseOfData is gone, ImageBase is 64 bits wide.
    StoreU32(bytes, nt + 24 + 24, 0x40000000);
    StoreU32(bytes, nt + 24 + 28, 0x00000001);
    StoreU32(bytes, nt + 24 + 96, static_cast<std::uint32_t>(SizeOfHeapCommit));
    StoreU32(bytes, nt + 24 + 100, static_cast<std::uint32_t>(SizeOfHeapCommit >> 32));
    StoreU32(bytes, nt + 24 + 108, layout.NumberOfRvaAndSizes);
    for (std::size_t i = 0; i < 16; ++i) {
        StoreU32(bytes, nt + 24 + 112 + 8 * static_cast<std::int64_t>(i), layout.DirectoryRvas[i]);
        StoreU32(bytes, nt + 24 + 112 + 8 * static_cast<std::int64_t>(i) + 4, layout.DirectorySizes[i]);
    }
    return Finish(bytes, layout, nt + 24 + layout.SizeOfOptionalHeader);
}

std::string HexBytes(const std::string& text) {
    std::string bytes;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        bytes += static_cast<char>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16));
        i += 2;
    }
    return bytes;
}

namespace {

std::uint32_t RotateLeft(std::uint32_t value, unsigned by) {
    by &= 31u;
    return by == 0 ? value : (value << by) | (value >> (32u - by));
}

}  // namespace

void PutRichHeader(std::string& image, const std::vector<RichEntry>& entries, std::uint32_t key_error) {
    constexpr std::size_t kStart = 0x80;
    std::uint32_t key = kStart;
    for (std::size_t i = 0; i < kStart; ++i) {
        if (i >= 0x3C && i < 0x40) continue;
        key += RotateLeft(static_cast<std::uint8_t>(image[i]), static_cast<unsigned>(i));
    }
    for (const RichEntry& entry : entries) key += RotateLeft(entry.tool, entry.count);
    key += key_error;
    std::int64_t at = kStart;
    StoreU32(image, at, 0x536E6144u ^ key);
    for (int i = 0; i < 3; ++i) StoreU32(image, at += 4, key);
    for (const RichEntry& entry : entries) {
        StoreU32(image, at += 4, entry.tool ^ key);
        StoreU32(image, at += 4, entry.count ^ key);
    }
    StoreU32(image, at += 4, 0x68636952u);
    StoreU32(image, at += 4, key);
}

}  // namespace vexa_test
