// A sample's entry-point code, read by the report's own examination.
#include "image/examine.h"
#include "platform/platform.h"
#include "sigmake/sample.h"
#include "toolchain/toolchain.h"

namespace vexa {

bool ReadSample(const std::string& path, Sample& sample, std::string& failure) {
    SampleFailure kind = SampleFailure::None;
    return ReadSample(path, sample, failure, kind);
}

bool ReadSample(const std::string& path, Sample& sample, std::string& failure, SampleFailure& kind) {
    // A folder is no file for the report ("File not found!"); here it is
    // told as what it is.
    PathInfo info;
    std::string reason;
    if (!InspectPath(path, true, info, reason)) {
        failure = ExamineFailureText(ExamineFailure::FileNotFound);
        kind = SampleFailure::NotFound;
        return false;
    }
    if (info.kind == EntryKind::Directory) {
        failure = "is a directory";
        kind = SampleFailure::IsDirectory;
        return false;
    }
    Examination found;
    if (!ExamineImage(path, NameRule::PathFollowingLinks, found)) {
        failure = ExamineFailureText(found.failure);
        if (!found.opened) {
            if (!found.reason.empty()) failure += " (" + found.reason + ")";
            kind = SampleFailure::Unreadable;
        } else {
            kind = SampleFailure::NotPeImage;
        }
        return false;
    }
    sample.machine = Machine(found.pe);
    sample.image_base = ImageBase(found.pe);
    sample.size_of_image = SizeOfImage(found.pe);
    sample.entry_rva = AddressOfEntryPoint(found.pe);
    sample.code_length = found.code_length;
    sample.code = found.code;
    kind = SampleFailure::None;
    return true;
}

std::string SampleToolchain(const std::string& path) {
    Examination found;
    InputFile image;
    std::string name;
    if (ExamineImageKeptOpen(path, NameRule::PathFollowingLinks, found, false, image)) {
        name = IdentifyToolchain(image, found).name;
    }
    CloseImage(image);
    for (char& ch : name) {
        if (ch == ',') ch = ';';
    }
    return name;
}

}  // namespace vexa
