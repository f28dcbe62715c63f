// The run sequence: banner, file name, checks, report, result code.
#pragma once

#include <string>
#include <string_view>

#include "image/headers.h"
#include "run/output.h"

namespace vexa {

// The argument text cut from a raw command line that begins with the
// program's own name.
std::string CutArgumentText(std::string_view command_line);

// The argument text without its leading and trailing spaces and double quotes.
std::string TrimFileName(std::string_view argument_text);

// True when `name` names at least one plain file.
[[nodiscard]] bool FileExists(const std::string& name);

// Why a run ends before the report, and the one message it prints.
enum class RunFailure { Usage, FileNotFound, UnableToOpen, TooShort, NotExe, NotPe };
const char* FailureMessage(RunFailure failure);
RunFailure FailureOfCheck(ImageCheck check);

void ShowBanner(Output& out);

// Runs the whole report for the given argument text; gives the result code.
[[nodiscard]] int RunVexa(std::string_view argument_text, Output& out);

}  // namespace vexa
