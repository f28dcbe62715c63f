#include "sigconv/sigconv_run.h"

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "companion/exit_status.h"
#include "companion/options.h"
#include "companion/shown_text.h"
#include "companion/tool_files.h"
#include "sigconv/check.h"
#include "sigconv/sigconv.h"

namespace vexa {
namespace {

enum Option { kCheck, kHelpOption, kVersion };
constexpr KnownOption kOptions[] = {
    {"--check", nullptr, true},
    {"--help", "-h", false},
    {"--version", nullptr, false},
};

int Check(ToolOutput& out, const std::string& name) {
    std::string text, reason;
    if (!ReadNamedInput(name, text, reason)) {
        Say(out, "cannot read " + ShownText(name) + ": " + reason);
        return kExitFailed;
    }
    const std::string shown = name == "-" ? "<stdin>" : ShownText(name);
    FileCheck check;
    check.sink = [&](const Finding& finding) { WriteOut(out, FindingLine(finding, shown)); };
    CheckSignatureFile(text, check);
    WriteOut(out, CheckSummary(check));
    return FinishOut(out, check.errors > 0 ? kExitIncomplete : kExitDone);
}

int Convert(ToolOutput& out, const std::string& name) {
    std::string text, reason;
    if (!ReadNamedInput(name, text, reason)) {
        Say(out,
            "cannot read " + (name == "-" ? std::string("standard input") : ShownText(name)) + ": " + reason);
        return kExitFailed;
    }
    const Conversion result = ConvertUserDb(text);
    WriteOut(out, result.lines);
    const int status = FinishOut(out, kExitDone);
    if (status != kExitDone) return status;
    Say(out,
        "converted " + std::to_string(result.converted) + ", loosened " + std::to_string(result.loosened) +
            ", skipped " + std::to_string(result.not_entry_point + result.malformed) + " (ep_only false " +
            std::to_string(result.not_entry_point) + ", malformed " + std::to_string(result.malformed) + ")");
    return status;
}

}  // namespace

bool ParseSigconvRequest(const std::vector<std::string>& args, SigconvRequest& request, std::string& error) {
    std::vector<CommandItem> items;
    if (!ParseCommandLine(args, kOptions, std::size(kOptions), items, error)) return false;
    std::size_t files = 0;
    for (const CommandItem& item : items) {
        switch (item.option) {
            case kCheck:
                if (request.check) {
                    error = "--check is given twice";
                    return false;
                }
                request.check = true;
                request.file = item.value;
                ++files;
                break;
            case kHelpOption: request.help = true; break;
            case kVersion: request.version = true; break;
            default: request.file = item.value; ++files;
        }
    }
    if (files > 1) {
        error = request.check ? "--check takes one FILE and no other" : "more than one FILE";
        return false;
    }
    return true;
}

int RunSigconv(const SigconvRequest& request, ToolOutput& out) {
    return request.check ? Check(out, request.file) : Convert(out, request.file);
}

}  // namespace vexa
