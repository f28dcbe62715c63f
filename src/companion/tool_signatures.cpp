#include "companion/tool_signatures.h"

#include <vector>

#include "companion/path_lists.h"
#include "platform/platform.h"
#include "signature/line_rules.h"

namespace vexa {

namespace {

// Why `path` cannot be opened for reading, in the system's words.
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

// TextShapeWarning of the file `path`, read only as far as it needs; nullptr
// when the file reads as its author meant, or cannot be read.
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

// Which file a run means by `named`, and how it is read.
struct SignatureSource {
    std::string name;     // the file read or tried
    bool found = false;   // false: no file named, none here and none installed
    bool stream = false;  // standard input or a FIFO: read once, whole
};

SignatureSource SourceOf(const std::string& named) {
    SignatureSource source;
    source.name = named;
    if (named.empty()) {
        // The report's own test: a plain file of that name here.
        source.name =
            FileExists(kSignatureFileName) ? kSignatureFileName : InstalledDataFile(kSignatureFileName);
        if (source.name.empty()) return source;
        PathInfo info;
        std::string reason;
        if (source.name != kSignatureFileName && !InspectPath(source.name, true, info, reason)) return source;
        source.found = true;
        return source;
    }
    // A FIFO, a process substitution or standard input ("-") is read once,
    // whole; a regular file by the report's own blocks.
    PathInfo info;
    std::string reason;
    source.found = true;
    source.stream = named == "-" || (InspectPath(named, true, info, reason) && info.kind != EntryKind::File &&
                                     info.kind != EntryKind::Directory);
    return source;
}

// Reads a stream whole into `text`. False with the system's reason.
bool ReadStream(const std::string& name, SignatureText& text, std::string& reason) {
    std::string bytes;
    if (!ReadNamedInput(name, bytes, reason)) return false;
    text.bytes.assign(bytes.begin(), bytes.end());
    text.read_failed = false;
    return true;
}

const char* HeldTextWarning(const SignatureText& text) {
    TextShape shape;
    FeedTextShape(shape, text.bytes.data(), text.bytes.size());
    return TextShapeWarning(shape);
}

}  // namespace

LoadedSignatures LoadToolSignatures(const std::string& named, SignatureText& text) {
    LoadedSignatures loaded;
    const SignatureSource source = SourceOf(named);
    loaded.name = source.name;
    if (!source.found) return loaded;
    if (source.stream) {
        if (!ReadStream(source.name, text, loaded.reason)) {
            loaded.result = SignatureLoad::Unreadable;
            return loaded;
        }
    } else if (!LoadSignatureText(source.name, text)) {
        loaded.result = SignatureLoad::Unreadable;
        loaded.reason = OpenFailureReason(source.name);
        return loaded;
    }
    loaded.result = SignatureLoad::Loaded;
    loaded.warning = HeldTextWarning(text);
    return loaded;
}

LoadedSignatures OpenToolSignatures(const std::string& named, SignatureText& held, SignatureFile& sig) {
    LoadedSignatures loaded;
    const SignatureSource source = SourceOf(named);
    loaded.name = source.name;
    if (!source.found) return loaded;
    if (source.stream) {
        if (!ReadStream(source.name, held, loaded.reason)) {
            loaded.result = SignatureLoad::Unreadable;
            return loaded;
        }
        OpenSignatureText(sig, held);
        loaded.warning = HeldTextWarning(held);
    } else {
        // Its shape is read first: on Windows the reading's own open lets
        // no other open share the file.
        loaded.warning = SignatureFileWarning(source.name);
        if (!OpenSignatureFileAt(sig, source.name)) {
            loaded.result = SignatureLoad::Unreadable;
            loaded.reason = OpenFailureReason(source.name);
            loaded.warning = nullptr;
            return loaded;
        }
    }
    loaded.result = SignatureLoad::Loaded;
    return loaded;
}

}  // namespace vexa
