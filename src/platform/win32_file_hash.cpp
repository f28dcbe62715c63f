// SHA-256 of a file with the system's CNG, read through the platform's own
// reads.
#include <windows.h>
// After windows.h, which it needs.
#include <bcrypt.h>

#include <vector>

#include "platform/file_hash.h"
#include "platform/win32_text.h"

namespace vexa {

// Feeds the file to the hash in blocks of 256 KiB, so memory use does not grow with its length.
// `bytes` is both the next read offset and the count hashed so far; it stays untouched when the
// algorithm or hash cannot be set up.
bool HashWholeFile(const PlatformFile& file, Sha256Digest& digest, std::int64_t& bytes, std::string& reason) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
        reason = "the system's SHA-256 is not there";
        return false;
    }
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0) {
        BCryptCloseAlgorithmProvider(algorithm, 0);
        reason = "the system's SHA-256 is not there";
        return false;
    }
    std::vector<std::uint8_t> block(1 << 18);
    bytes = 0;
    bool hashed = true;
    for (;;) {
        // Only a read of 0 ends the loop: 300000 bytes arrive as 262144, then 37856, then 0. An
        // empty file gets the digest of no bytes.
        const std::int64_t got = ReadFileAt(file, bytes, block.data(), block.size());
        if (got < 0) {
            reason = "a read failed";
            hashed = false;
            break;
        }
        if (got == 0) break;
        if (BCryptHashData(hash, block.data(), static_cast<ULONG>(got), 0) != 0) {
            reason = "the system's SHA-256 failed";
            hashed = false;
            break;
        }
        bytes += got;
    }
    if (hashed && BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0) != 0) {
        reason = "the system's SHA-256 failed";
        hashed = false;
    }
    // Failures inside the loop break rather than return, so that both handles are released here.
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(algorithm, 0);
    return hashed;
}

}  // namespace vexa
