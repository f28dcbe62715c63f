// Runs a piece of the report with its output captured in memory.
#pragma once

#include <string>

#include "output/output.h"

namespace vexa_test {

template <typename Write>
std::string Captured(Write write) {
    std::string text;
    vexa::Output out;
    out.capture = &text;
    write(out);
    vexa::FlushOutput(out);
    return text;
}

}  // namespace vexa_test
