#include "run_tool.h"

#include <cstdlib>

namespace vexa_test {

std::string ToolPath() {
    const char* path = std::getenv("VEXA_TOOL");
    return path != nullptr ? path : "vexa";
}

std::string Banner() { return "\r\nVexa - Quorvel v1.40b\r\n\r\n"; }

std::string FailureOutput(const std::string& message) { return Banner() + message + "\r\n"; }

}  // namespace vexa_test
