#include "scan/scan.h"

namespace vexa {

void ScanImage(const std::string& path, bool follow, const SignatureText& signatures, ScanRecord& record) {
    record = ScanRecord{};
    record.path = path;
    Examination found;
    const bool image =
        ExamineImage(path, follow ? NameRule::PathFollowingLinks : NameRule::PathNotFollowingLinks, found);
    record.opened = found.opened;
    record.size = found.length;
    record.reason = std::move(found.reason);
    if (!image) {
        record.status = ExamineFailureText(found.failure);
        return;
    }
    record.status = kStatusOk;
    record.image = true;
    record.pe = found.pe;
    record.sections = std::move(found.sections);
    record.code = found.code;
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
    for (std::size_t i = 1; i < table.size(); ++i) {
        const std::int64_t in_memory = OverlapBytes(VirtualAddress(table[i]), VirtualEnd(table[i - 1]));
        const std::int64_t in_file = OverlapBytes(PointerToRawData(table[i]), RealEnd(table[i - 1]));
        if (in_memory > 0) overlaps.push_back(SectionOverlap{i, false, in_memory});
        if (in_file > 0) overlaps.push_back(SectionOverlap{i, true, in_file});
    }
    return overlaps;
}

}  // namespace vexa
