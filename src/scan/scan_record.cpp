/*
 * Turns one file into a ScanRecord and sorts finished records by verdict. ScanImage resets the
 * record, examines the file, then fills in the toolchain, runtime header, hash and signature match
 * as far as the file and the extras allow. FailureRecord fills the same record for a path whose
 * failure is already known, without opening anything. VerdictOf later reads the record's flags, so
 * these must be set before it is asked. SectionOverlaps stands apart and works from a section
 * table alone.
 */
#include "image/little_endian.h"
#include "scan/scan.h"

namespace vexa {
namespace {

// Whether the image has a CLR runtime header (it is a .NET assembly), read
// at the place of its own optional header, which for a PE32+ image lies past
// the record the report reads: there the entry is read from the file.
bool HasRuntimeHeader(const Examination& found, InputFile& file) {
    const std::size_t at = OwnDataDirectoryOffset(found.pe, 14);
    if (at == 0) return false;
    // Zeroed first, so bytes the file does not supply count as an absent entry: both the address
    // and the size must be nonzero below.
    std::uint8_t entry[8] = {};
    // All eight bytes must lie in the record held: with 248 bytes, an offset of 240 still fits and
    // 241 goes to the file.
    if (at + sizeof entry <= found.pe.bytes.size()) {
        std::copy(found.pe.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                  found.pe.bytes.begin() + static_cast<std::ptrdiff_t>(at + sizeof entry), entry);
    } else {
        ReadImageBytesAt(file, std::int64_t{e_lfanew(found.dos)} + 1 + static_cast<std::int64_t>(at), entry,
                         sizeof entry);
    }
    return LoadU32Le(entry, 0) != 0 && LoadU32Le(entry, 4) != 0;
}

// The SHA-256 of the file, read again from its first byte: a file that is
// not the one examined, or that changed while it was read, gets no hash.
void HashFile(const std::string& path, bool follow, const FileIdentity& examined, ScanRecord& record) {
    PlatformFile file;
    std::string reason;
    if (!OpenFileAtPath(path, follow, file, reason)) {
        record.hash_failure = reason;
        return;
    }
    FileIdentity before, after;
    std::int64_t bytes = 0;
    const bool known = IdentifyOpenFile(file, before);
    const bool hashed = HashWholeFile(file, record.sha256, bytes, reason);
    const bool still = IdentifyOpenFile(file, after);
    CloseFile(file);
    if (!hashed) {
        record.hash_failure = reason;
        return;
    }
    // Device and inode catch a path that now leads to another file; size and time, compared on
    // both sides of the read, catch a change. A file of 1000 bytes that grows to 1024 while hashed
    // fails on its size after. The sha256 field is filled by then, so it counts only where
    // `hashed` is set.
    const bool same = known && still && before.device == examined.device && before.inode == examined.inode &&
                      before.size == examined.size && before.modified == examined.modified &&
                      after.size == before.size && after.modified == before.modified && bytes == before.size;
    if (!same) {
        record.hash_failure = "changed while read";
        return;
    }
    record.hashed = true;
}

}  // namespace

void ScanImage(const std::string& path, bool follow, const SignatureText& signatures, ScanRecord& record,
               const ScanExtras& extras) {
    // The reset lets one record serve file after file; `path` must therefore not refer into
    // `record`, or it would be emptied here.
    record = ScanRecord{};
    record.path = path;
    Examination& found = record.found;
    InputFile file;
    const bool image =
        ExamineImageKeptOpen(path, follow ? NameRule::PathFollowingLinks : NameRule::PathNotFollowingLinks,
                             found, extras.identify || extras.hash, file);
    // The toolchain and the runtime header are read through `file`, so both come before
    // CloseImage.
    if (image && extras.toolchain) {
        record.toolchain = IdentifyToolchain(file, found);
        record.toolchain_read = true;
    }
    if (image) record.runtime_header = HasRuntimeHeader(found, file);
    CloseImage(file);
    // Hashing opens the path anew, after the close above, so that one file is open at a time. It
    // comes before the return for non-images, which therefore get a hash too.
    if (extras.hash && found.opened) {
        if (found.identified) {
            HashFile(path, follow, found.identity, record);
        } else {
            record.hash_failure = "cannot be told apart from another file";
        }
    }
    if (!image) {
        record.status = ExamineFailureText(found.failure);
        return;
    }
    record.status = kStatusOk;
    record.image = true;
    record.signature = IdentifyName(signatures, found.code, record.matched);
    if (extras.explain) {
        ExplainCodeDump(signatures, found.code, record.why);
        record.explained = true;
    }
}

const char* VerdictWord(unsigned verdict) {
    switch (verdict) {
        case kVerdictNamed: return "named";
        case kVerdictUnknown: return "unknown";
        case kVerdictNotPe: return "not-pe";
        default: return "unreadable";
    }
}

unsigned VerdictOf(const ScanRecord& record) {
    // Asked first, since a file that never opened is no image either and would otherwise pass for
    // not-pe.
    if (!record.found.opened) return kVerdictUnreadable;
    if (!record.image) return kVerdictNotPe;
    return record.matched ? kVerdictNamed : kVerdictUnknown;
}

void FailureRecord(const std::string& path, const std::string& status, const std::string& reason,
                   ScanRecord& record) {
    record = ScanRecord{};
    record.path = path;
    record.status = status;
    record.found.reason = reason;
}

std::vector<SectionOverlap> SectionOverlaps(const SectionTable& table) {
    // The warnings of the section listing, by the listing's own rules.
    std::vector<SectionOverlap> overlaps;
    // Each section is compared with the one before it in table order only, so a table of none or
    // one gives nothing. One pair may give two entries, memory before file.
    for (std::size_t i = 1; i < table.size(); ++i) {
        const std::int64_t in_memory = OverlapBytes(VirtualAddress(table[i]), VirtualEnd(table[i - 1]));
        const std::int64_t in_file = OverlapBytes(PointerToRawData(table[i]), RealEnd(table[i - 1]));
        if (in_memory > 0) overlaps.push_back(SectionOverlap{i, false, in_memory});
        if (in_file > 0) overlaps.push_back(SectionOverlap{i, true, in_file});
    }
    return overlaps;
}

}  // namespace vexa
