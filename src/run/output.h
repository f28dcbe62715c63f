// The only way anything is printed: WriteText and EndLine into a small
// buffer that leaves through the platform in blocks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexa {

constexpr std::size_t kOutputBlockSize = 8192;

struct Output {
    std::string pending;              // bytes not yet handed on
    std::string* capture = nullptr;   // when set, the bytes go here instead of stdout
    bool failed = false;              // a write failed: the rest is dropped silently
};

void WriteText(Output& out, std::string_view text);
void EndLine(Output& out);
void FlushOutput(Output& out);

}  // namespace vexa
