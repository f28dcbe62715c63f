// How one fuzz input is split into an image and a signature file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa_fuzz {

constexpr std::string_view kSignatureSeparator = "\n--VEXA.SIG--\n";
// The signature maker's target cuts its input into samples at this line.
constexpr std::string_view kSampleSeparator = "\n--SAMPLE--\n";

struct FuzzInput {
    std::string_view image;
    bool has_signatures = false;
    std::string_view signatures;
};

inline FuzzInput SplitInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    FuzzInput input;
    const std::size_t at = all.find(kSignatureSeparator);
    input.image = all.substr(0, at);
    if (at != std::string_view::npos) {
        input.has_signatures = true;
        input.signatures = all.substr(at + kSignatureSeparator.size());
    }
    return input;
}

inline std::string JoinInput(const std::string& image, const std::string& signatures) {
    return image + std::string(kSignatureSeparator) + signatures;
}

}  // namespace vexa_fuzz
