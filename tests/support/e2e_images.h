// Images and signature files shared by the end-to-end tests.
#pragma once

#include <string>

#include "pe_builder.h"

namespace vexa_test {

// The 11,264-byte console image of the documented complete run.
ImageLayout ConsoleImageLayout();
std::string ConsoleImage();
std::string ConsoleSignatures();

}  // namespace vexa_test
