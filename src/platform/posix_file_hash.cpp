// SHA-256 of a file with nettle, read through the platform's own reads.
#include <nettle/sha2.h>

#include <vector>

#include "platform/file_hash.h"

namespace vexa {

bool HashWholeFile(const PlatformFile& file, Sha256Digest& digest, std::int64_t& bytes, std::string& reason) {
    sha256_ctx context;
    sha256_init(&context);
    std::vector<std::uint8_t> block(1 << 18);
    bytes = 0;
    for (;;) {
        // The count of bytes so far is also the next offset: a file of 300000 bytes gives 262144
        // at offset 0, then 37856 at 262144, and the read at 300000 returns 0, which ends the
        // loop.
        const std::int64_t got = ReadFileAt(file, bytes, block.data(), block.size());
        if (got < 0) {
            reason = "a read failed";
            return false;
        }
        if (got == 0) break;
        sha256_update(&context, static_cast<std::size_t>(got), block.data());
        bytes += got;
    }
    sha256_digest(&context, digest.size(), digest.data());
    return true;
}

}  // namespace vexa
