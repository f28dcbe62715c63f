#include "run_tool.h"

#include <cstdlib>

namespace vexa_test {

std::string ToolPath() {
    const char* path = std::getenv("VEXA_TOOL");
    return path != nullptr ? path : "vexa";
}

std::string Banner() { return "\r\nVexa - Quorvel v1.40b\r\n\r\n"; }

std::string LastLine(const std::string& out) {
    const std::size_t end = out.rfind("\r\n");
    if (end == std::string::npos || end == 0) return out;
    const std::size_t start = out.rfind("\r\n", end - 1);
    return start == std::string::npos ? out.substr(0, end) : out.substr(start + 2, end - start - 2);
}

std::string FailureOutput(const std::string& message) { return Banner() + message + "\r\n"; }

}  // namespace vexa_test
