/*
 * Writes the banner, examines the named file and prints the report's parts in a fixed order into
 * one Output. A missing name or failed examination ends in a message line and result 1. FinishRun
 * comes last, because lost output overrides that result.
 */
#include "run/run.h"

#include "image/examine.h"
#include "platform/platform.h"
#include "report/report.h"
#include "signature/signature.h"

namespace vexa {
namespace {

int Fail(Output& out, const char* message) {
    WriteText(out, message);
    EndLine(out);
    return 1;
}

}  // namespace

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
    if (name.empty()) return Fail(out, kUsageLine);
    Examination image;
    // Returning here keeps the writers below from using headers, sections or code of an image that
    // failed examination.
    if (!ExamineImage(name, NameRule::Report, image)) return Fail(out, ExamineFailureText(image.failure));

    WriteHeaderSummary(out, image.pe);
    WriteDirectoryTable(out, image.pe);
    WriteSectionListing(out, image.sections);
    WriteEntryPointDump(out, image.pe, image.code);
    IdentifyCodeDump(out, image.code);
    return 0;
}

int FinishRun(Output& out, int result) {
    if (FinishOutput(out)) return result;
    WriteStandardError("vexa: cannot write the output: " + out.reason + "\n");
    return 1;
}

}  // namespace vexa
