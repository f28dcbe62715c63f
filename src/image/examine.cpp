#include "image/examine.h"

namespace vexa {

const char* ExamineFailureText(ExamineFailure failure) {
    switch (failure) {
        case ExamineFailure::FileNotFound: return "* Error: File not found!";
        case ExamineFailure::UnableToOpen: return "* Error: unable to open file!";
        case ExamineFailure::TooShort: return "* Error: file too short to be a valid PE!";
        case ExamineFailure::NotExe: return "* Error: file is not an EXE!";
        case ExamineFailure::NotPe: return "* Error: file is not a PE!";
        case ExamineFailure::None: break;
    }
    return "";
}

ExamineFailure FailureOfCheck(ImageCheck check) {
    switch (check) {
        case ImageCheck::ImageTooShort: return ExamineFailure::TooShort;
        case ImageCheck::ImageNotExe: return ExamineFailure::NotExe;
        case ImageCheck::ImageNotPe: return ExamineFailure::NotPe;
        case ImageCheck::ImageValid: break;
    }
    return ExamineFailure::NotPe;
}

namespace {

bool OpenByRule(InputFile& image, const std::string& name, NameRule rule, Examination& found) {
    if (rule == NameRule::Report) {
        if (!FileExists(name)) {
            found.failure = ExamineFailure::FileNotFound;
            return false;
        }
        if (!OpenImage(image, name)) {
            found.failure = ExamineFailure::UnableToOpen;
            return false;
        }
        return true;
    }
    if (!OpenImageAtPath(image, name, rule == NameRule::PathFollowingLinks, found.reason)) {
        found.failure = ExamineFailure::UnableToOpen;
        return false;
    }
    return true;
}

}  // namespace

bool ExamineImage(const std::string& name, NameRule rule, Examination& found, bool identify) {
    InputFile image;
    const bool valid = ExamineImageKeptOpen(name, rule, found, identify, image);
    CloseImage(image);
    return valid;
}

bool ExamineImageKeptOpen(const std::string& name, NameRule rule, Examination& found, bool identify,
                          InputFile& image) {
    found = Examination{};
    if (!OpenByRule(image, name, rule, found)) return false;
    found.opened = true;
    if (identify) found.identified = IdentifyOpenFile(image.file, found.identity);
    // Its length when opened: what the identity or the open saw, where they
    // looked.
    found.length = found.identified                 ? found.identity.size
                   : image.file.length_at_open >= 0 ? image.file.length_at_open
                                                    : FileLength(image.file);
    // The check takes the same length, as ImageLength gives it: one look
    // at the file's size, not two.
    const ImageCheck check =
        CheckImageOfLength(image, found.length < 0 ? 0 : found.length, found.dos, found.pe);
    if (check != ImageCheck::ImageValid) {
        found.failure = FailureOfCheck(check);
        CloseImage(image);
        return false;
    }
    // The report's steps in the report's order: the section table leaves
    // the read position where the code dump may start from.
    found.sections = ReadSectionTable(image, found.dos, found.pe);
    found.code = ReadCodeDump(image, found.pe, found.sections);
    found.code_length = CodeLength(found.length, found.pe, found.sections);
    return true;
}

}  // namespace vexa
