/*
 * Takes one file from the argument text to the printed report. The banner comes first on every
 * path; a step that fails then prints one message and returns 1, and a complete report returns 0.
 * The reading steps share one open image and its read position, and the code dump is handed on to
 * the signature search.
 */
#include "run/run.h"

#include "image/headers.h"
#include "image/input_file.h"
#include "image/sections.h"
#include "platform/platform.h"
#include "report/report.h"
#include "signature/signature.h"

namespace vexa {
namespace {

int Fail(Output& out, RunFailure failure) {
    WriteText(out, FailureMessage(failure));
    EndLine(out);
    return 1;
}

}  // namespace

const char* FailureMessage(RunFailure failure) {
    switch (failure) {
        case RunFailure::Usage: return "Usage: Vexa <filename>";
        case RunFailure::FileNotFound: return "* Error: File not found!";
        case RunFailure::UnableToOpen: return "* Error: unable to open file!";
        case RunFailure::TooShort: return "* Error: file too short to be a valid PE!";
        case RunFailure::NotExe: return "* Error: file is not an EXE!";
        case RunFailure::NotPe: return "* Error: file is not a PE!";
    }
    return "";
}

// Meant for failed checks: RunVexa tests for ImageValid first, and that value would come back as
// NotPe.
RunFailure FailureOfCheck(ImageCheck check) {
    switch (check) {
        case ImageCheck::ImageTooShort: return RunFailure::TooShort;
        case ImageCheck::ImageNotExe: return RunFailure::NotExe;
        case ImageCheck::ImageNotPe: return RunFailure::NotPe;
        case ImageCheck::ImageValid: break;
    }
    return RunFailure::NotPe;
}

void ShowBanner(Output& out) {
    EndLine(out);
    WriteText(out, "Vexa - Quorvel v");
    WriteText(out, "1.40b");
    EndLine(out);
    EndLine(out);
}

int RunVexa(std::string_view argument_text, Output& out) {
    ShowBanner(out);
    const std::string name = TrimFileName(argument_text);
    // Reached with no argument and also with one made only of spaces and quotes.
    if (name.empty()) return Fail(out, RunFailure::Usage);
    if (!FileExists(name)) return Fail(out, RunFailure::FileNotFound);
    InputFile image;
    if (!OpenImage(image, name)) return Fail(out, RunFailure::UnableToOpen);
    DosHeader dos;
    PeHeader pe;
    const ImageCheck check = CheckImage(image, dos, pe);
    if (check != ImageCheck::ImageValid) return Fail(out, FailureOfCheck(check));

    WriteHeaderSummary(out, pe);
    WriteDirectoryTable(out, pe);
    // Keep this read ahead of the dump: the dump needs the table, and when no section maps the
    // entry point it continues from where the last read ended.
    const SectionTable sections = ReadSectionTable(image, dos, pe);
    WriteSectionListing(out, sections);
    const CodeDump code = WriteEntryPointDump(out, image, pe, sections);
    IdentifyCodeDump(out, code);
    return 0;
}

}  // namespace vexa
