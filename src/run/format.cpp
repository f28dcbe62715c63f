#include "run/format.h"

namespace vexa {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Digits of `value` in `base`, most significant first, no leading zeros.
std::string NaturalDigits(std::uint64_t value, unsigned base) {
    char digits[20];
    int first = 20;
    do {
        digits[--first] = kDigits[value % base];
        value /= base;
    } while (value != 0);
    return std::string(digits + first, static_cast<std::size_t>(20 - first));
}

}  // namespace

std::string HexText(std::uint32_t value, int digits) {
    std::string natural = NaturalDigits(value, 16);
    if (digits <= 0) return natural;
    const std::size_t count = digits > 8 ? 8u : static_cast<std::size_t>(digits);
    if (natural.size() >= count) return natural.substr(natural.size() - count);
    return std::string(count - natural.size(), '0') + natural;
}

std::string HexField(std::uint32_t value, std::int16_t width) {
    std::string t = HexText(value, 0);
    if (width > 0) {
        const std::size_t w = static_cast<std::size_t>(width);
        if (t.size() >= w) {
            t = t.substr(t.size() - w);
        } else {
            t.insert(0, w - t.size(), ' ');
        }
    }
    t += 'h';
    return t;
}

std::string PadField(std::string_view text, int width) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0u;
    if (text.size() >= w) return std::string(text.substr(0, w));
    std::string field(text);
    field.append(w - text.size(), ' ');
    return field;
}

std::string DecimalText(std::int64_t n) {
    // The magnitude is taken in unsigned arithmetic so the most negative
    // value has one too.
    const std::uint64_t magnitude =
        n < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n)
              : static_cast<std::uint64_t>(n);
    return (n < 0 ? "-" : " ") + NaturalDigits(magnitude, 10);
}

std::string DecimalField(std::uint64_t n, int width) {
    std::string digits = NaturalDigits(n, 10);
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    }
    return digits;
}

}  // namespace vexa
