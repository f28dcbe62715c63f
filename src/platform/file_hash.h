// The SHA-256 of a whole file, computed by a library made for it: the
// system's own on Windows (CNG), Debian's nettle elsewhere. Only the
// companion programs link it; the report needs none.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace vexa {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Reads the open file from its first byte to its end and hashes what it
// read; `bytes` is how many. False with the reason when a read failed or
// the library refused.
[[nodiscard]] bool HashWholeFile(const PlatformFile& file, Sha256Digest& digest, std::int64_t& bytes,
                                 std::string& reason);

}  // namespace vexa
