#include "run_tool.h"

#include <cstdlib>

namespace vexa_test {

std::string ToolPath() {
    const char* path = std::getenv("VEXA_TOOL");
    return path != nullptr ? path : "vexa";
}

}  // namespace vexa_test
