/*
 * Fills a reusable ScanRecord for one path and lists overlaps between sections. ScanImage moves
 * from opening to header check, section table, code dump and signature match, returning early with
 * a status if opening or the check fails. FailureRecord fills the same record when the failure is
 * already known, without touching the file.
 */
#include "image/input_file.h"
#include "platform/platform.h"
#include "run/run.h"
#include "scan/scan.h"

namespace vexa {

void ScanImage(const std::string& path, bool follow, const SignatureText& signatures, ScanRecord& record) {
    record = ScanRecord{};
    record.path = path;
    InputFile image;
    if (!OpenFileAtPath(path, follow, image.file, record.reason)) {
        record.status = kStatusFileUnreadable;
        return;
    }
    // Set before the header check, so a readable file that is no valid image still counts as
    // opened; Work flags the run unreadable only when this stays false.
    record.opened = true;
    record.size = FileLength(image.file);
    DosHeader dos;
    const ImageCheck check = CheckImage(image, dos, record.pe);
    if (check != ImageCheck::ImageValid) {
        record.status = FailureMessage(FailureOfCheck(check));
        return;
    }
    record.status = kStatusOk;
    record.image = true;
    // The report's steps in the report's order: the section table leaves
    // the read position where the code dump may start from.
    record.sections = ReadSectionTable(image, dos, record.pe);
    record.code = ReadCodeDump(image, record.pe, record.sections);
    CloseImage(image);
    // Matching needs only the dump kept in the record, so the image is already closed.
    record.signature = IdentifyName(signatures, record.code, record.matched);
}

void FailureRecord(const std::string& path, const std::string& status, const std::string& reason,
                   ScanRecord& record) {
    record = ScanRecord{};
    record.path = path;
    record.status = status;
    record.reason = reason;
}

std::vector<SectionOverlap> SectionOverlaps(const SectionTable& table) {
    // The warnings of the section listing, by the listing's own rules.
    std::vector<SectionOverlap> overlaps;
    // Compares each section only with its predecessor in table order; starting at 1 makes empty
    // and one-entry tables yield nothing. If section 1 overlaps section 0 both ways, index 1
    // appears twice, memory first.
    for (std::size_t i = 1; i < table.size(); ++i) {
        const std::int64_t in_memory = OverlapBytes(VirtualAddress(table[i]), VirtualEnd(table[i - 1]));
        const std::int64_t in_file = OverlapBytes(PointerToRawData(table[i]), RealEnd(table[i - 1]));
        if (in_memory > 0) overlaps.push_back(SectionOverlap{i, false, in_memory});
        if (in_file > 0) overlaps.push_back(SectionOverlap{i, true, in_file});
    }
    return overlaps;
}

}  // namespace vexa
