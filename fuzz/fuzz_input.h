// How one fuzz input is split into its controls, an image and a signature
// file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vexa_fuzz {

constexpr std::string_view kSignatureSeparator = "\n--VEXA.SIG--\n";
// The signature maker's target cuts its input into samples at this line.
constexpr std::string_view kSampleSeparator = "\n--SAMPLE--\n";

// The whole run's input may begin with a control line: this prefix, a byte
// that chooses the read call that fails (its value mod 8; 0: none), a byte
// that chooses the signature reader's chunk marker (mod 4: the portable,
// SSE2 or AVX2 one, or the fastest), then the argument text, up to a LF.
// The image and the signature file follow it.
constexpr std::string_view kControlPrefix = "--RUN";
constexpr unsigned kFaultChoices = 8;
constexpr unsigned kMarkerChoices = 4;

struct FuzzInput {
    bool has_control = false;
    unsigned failing_read = 0;  // 1-based call number, 0 for none
    unsigned marker_rank = 0;   // kMarkerChoices - 1: the fastest
    std::string_view arguments;
    std::string_view image;
    bool has_signatures = false;
    std::string_view signatures;
};

inline FuzzInput SplitInput(const std::uint8_t* data, std::size_t size) {
    std::string_view all(reinterpret_cast<const char*>(data), size);
    FuzzInput input;
    const std::size_t controls = kControlPrefix.size() + 2;
    if (all.size() >= controls && all.compare(0, kControlPrefix.size(), kControlPrefix) == 0) {
        input.has_control = true;
        input.failing_read = static_cast<unsigned char>(all[kControlPrefix.size()]) % kFaultChoices;
        input.marker_rank = static_cast<unsigned char>(all[kControlPrefix.size() + 1]) % kMarkerChoices;
        const std::size_t end = all.find('\n', controls);
        input.arguments = all.substr(controls, end == std::string_view::npos ? end : end - controls);
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
    }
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

// A control line for an input: the failing read call, the marker's rank
// and the argument text.
inline std::string ControlLine(unsigned failing_read, unsigned marker_rank, const std::string& arguments) {
    return std::string(kControlPrefix) + static_cast<char>(failing_read) + static_cast<char>(marker_rank) +
           arguments + "\n";
}

}  // namespace vexa_fuzz
