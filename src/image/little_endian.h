// Little-endian fields decoded byte by byte, on any host.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa {

// No bounds check: the caller must guarantee that offset + 1 lies inside the bytes. 4Dh, 5Ah gives
// 5A4Dh.
inline std::uint16_t LoadU16Le(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(bytes[offset]) |
                                      (static_cast<std::uint32_t>(bytes[offset + 1]) << 8));
}

inline std::uint32_t LoadU32Le(const std::uint8_t* bytes, std::size_t offset) {
    // Each byte is widened before its shift: a plain byte would become a signed int, and 80h or
    // more shifted by 24 would not fit in it.
    return static_cast<std::uint32_t>(bytes[offset]) | (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline std::uint64_t LoadU64Le(const std::uint8_t* bytes, std::size_t offset) {
    return static_cast<std::uint64_t>(LoadU32Le(bytes, offset)) |
           (static_cast<std::uint64_t>(LoadU32Le(bytes, offset + 4)) << 32);
}

// Two's complement reading of a 32-bit pattern, by arithmetic.
inline std::int32_t SignedOf(std::uint32_t pattern) {
    if (pattern < 0x80000000u) return static_cast<std::int32_t>(pattern);
    // FFFFFFFFh is 4294967295; less 2^32 that is -1. The 64-bit step keeps the subtraction in
    // range.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pattern) - 0x100000000LL);
}

}  // namespace vexa
