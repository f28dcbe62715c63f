#include "companion/tool_signatures.h"

#include <vector>

#include "companion/path_lists.h"
#include "platform/platform.h"
#include "signature/line_rules.h"

namespace vexa {

std::string OpenFailureReason(const std::string& path) {
    PlatformFile file;
    std::string reason;
    // A file that opens when shared refused only the signature file's
    // unshared open: on Windows, another program holds it open.
    if (OpenFileAtPath(path, true, file, reason)) {
        CloseFile(file);
        return "another program holds it open";
    }
    return reason;
}

LoadedSignatures LoadToolSignatures(const std::string& named, SignatureText& text) {
    LoadedSignatures loaded;
    loaded.name = named;
    if (named.empty()) {
        // The report's own test: a plain file of that name here.
        loaded.name =
            FileExists(kSignatureFileName) ? kSignatureFileName : InstalledDataFile(kSignatureFileName);
        if (loaded.name.empty()) return loaded;
        PathInfo info;
        std::string reason;
        if (loaded.name != kSignatureFileName && !InspectPath(loaded.name, true, info, reason)) return loaded;
    }
    // A FIFO, a process substitution or standard input ("-") is read
    // once, whole; a regular file by the report's own blocks.
    PathInfo info;
    std::string reason;
    const bool stream = !named.empty() &&
                        (named == "-" || (InspectPath(named, true, info, reason) &&
                                          info.kind != EntryKind::File && info.kind != EntryKind::Directory));
    if (stream) {
        std::string bytes;
        if (!ReadNamedInput(named, bytes, loaded.reason)) {
            loaded.result = SignatureLoad::Unreadable;
            return loaded;
        }
        text.bytes.assign(bytes.begin(), bytes.end());
        text.read_failed = false;
    } else if (!LoadSignatureText(loaded.name, text)) {
        loaded.result = SignatureLoad::Unreadable;
        loaded.reason = OpenFailureReason(loaded.name);
        return loaded;
    }
    loaded.result = SignatureLoad::Loaded;
    TextShape shape;
    FeedTextShape(shape, text.bytes.data(), text.bytes.size());
    loaded.warning = TextShapeWarning(shape);
    return loaded;
}

const char* SignatureFileWarning(const std::string& path) {
    PlatformFile file;
    if (!OpenFileForReading(path, FileSharing::SharedReadWrite, file)) return nullptr;
    TextShape shape;
    std::vector<std::uint8_t> block(65536);
    std::int64_t offset = 0;
    while (!TextShapeSettled(shape)) {
        const std::int64_t got = ReadFileAt(file, offset, block.data(), block.size());
        if (got <= 0) break;
        FeedTextShape(shape, block.data(), static_cast<std::size_t>(got));
        offset += got;
    }
    CloseFile(file);
    return TextShapeWarning(shape);
}

}  // namespace vexa
