// The run sequence: banner, file name, checks, report, result code.
#pragma once

#include <string>
#include <string_view>

#include "image/headers.h"
#include "output/output.h"

namespace vexa {

// The argument text without its leading and trailing spaces and double quotes.
std::string TrimFileName(std::string_view argument_text);

// Why a run ends before the report, and the one message it prints.
enum class RunFailure { Usage, FileNotFound, UnableToOpen, TooShort, NotExe, NotPe };
const char* FailureMessage(RunFailure failure);
RunFailure FailureOfCheck(ImageCheck check);

void ShowBanner(Output& out);

// Runs the whole report for the given argument text; gives the result code.
[[nodiscard]] int RunVexa(std::string_view argument_text, Output& out);

}  // namespace vexa
