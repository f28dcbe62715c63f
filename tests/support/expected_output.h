// What the tool prints, as the end-to-end tests expect it.
#pragma once

#include <string>

namespace vexa_test {

// The banner block that starts every run.
std::string Banner();

// The four lines of a run that stops at a failure.
std::string FailureOutput(const std::string& message);

// The last line of an output, without its line end.
std::string LastLine(const std::string& out);

// The entry-point block and the final line of a report: the output from
// "Entry Point RVA" on, or the whole output where it has none.
std::string EntryPointTail(const std::string& out);

// The complete report of the documented run on the console image, byte for byte.
std::string ConsoleReport();

}  // namespace vexa_test
