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

}  // namespace vexa
