// The run sequence: banner, file name, checks, report, result code.
#pragma once

#include <string>
#include <string_view>

#include "output/output.h"

namespace vexa {

// The argument text without its leading and trailing spaces and double quotes.
std::string TrimFileName(std::string_view argument_text);

// The line printed when no file name is given.
constexpr const char* kUsageLine = "Usage: Vexa <filename>";

void ShowBanner(Output& out);

// Runs the whole report for the given argument text; gives the result code.
[[nodiscard]] int RunVexa(std::string_view argument_text, Output& out);

// Hands the report on for good and gives the exit status: `result`, or 1
// with one line on standard error that names the system's reason when
// bytes of the report were lost. A reader that went away is no failure.
[[nodiscard]] int FinishRun(Output& out, int result);

}  // namespace vexa
