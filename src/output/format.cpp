#include "output/format.h"

namespace vexa {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// The two decimal digits of 0 to 99, the tens first.
struct DecimalPairs {
    // A table of pairs, not a string: 100 times 2 characters with no closing zero. The digits of
    // 47 sit at 94 and 95.
    char digits[200];
    constexpr DecimalPairs() : digits() {
        for (int n = 0; n < 100; ++n) {
            digits[2 * n] = static_cast<char>('0' + n / 10);
            digits[2 * n + 1] = static_cast<char>('0' + n % 10);
        }
    }
};
constexpr DecimalPairs kDecimalPairs;

// Hexadecimal digits of `value`, most significant first, no leading zeros.
std::string NaturalHexDigits(std::uint32_t value) {
    char digits[8];
    std::size_t first = sizeof digits;
    // Runs at least once, so 0 gives "0"; eight places hold the longest value, FFFFFFFFh.
    do {
        digits[--first] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return std::string(digits + first, sizeof digits - first);
}

std::string NaturalDecimalDigits(std::uint64_t value) {
    char digits[kMaxDecimalDigits];
    const char* first = PutDecimalDigits(digits + sizeof digits, value);
    return std::string(first, static_cast<std::size_t>(digits + sizeof digits - first));
}

}  // namespace

// Needs room for up to 20 characters before `end` and writes no closing zero. 12345 is stored as
// 45, then 23, then 1.
char* PutDecimalDigits(char* end, std::uint64_t value) {
    // Values of 32 bits, the usual ones, take the cheaper 32-bit division,
    // two digits at a time.
    if (value <= 0xFFFFFFFFu) {
        std::uint32_t small = static_cast<std::uint32_t>(value);
        for (; small >= 100; small /= 100) {
            const std::uint32_t pair = small % 100;
            end -= 2;
            end[0] = kDecimalPairs.digits[2 * pair];
            end[1] = kDecimalPairs.digits[2 * pair + 1];
        }
        // What is left is 0 to 99. A single digit is written alone, since the pair table would add
        // a leading zero.
        if (small >= 10) {
            end -= 2;
            end[0] = kDecimalPairs.digits[2 * small];
            end[1] = kDecimalPairs.digits[2 * small + 1];
        } else {
            *--end = static_cast<char>('0' + small);
        }
        return end;
    }
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    return end;
}

std::string HexText(std::uint32_t value, int digits) {
    std::string natural = NaturalHexDigits(value);
    if (digits <= 0) return natural;
    const std::size_t count = digits > 8 ? 8u : static_cast<std::size_t>(digits);
    // Keeps the low digits: 1ABCh in 2 places is "BC".
    if (natural.size() >= count) return natural.substr(natural.size() - count);
    return std::string(count - natural.size(), '0') + natural;
}

void AppendHexBytes(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + 2 * bytes.size());
    for (const char ch : bytes) out += HexText(static_cast<unsigned char>(ch), 2);
}

void AppendControlEscaped(std::string& out, std::string_view text) {
    for (const char ch : text) {
        // Where char is signed, UTF-8 bytes from 80h up would be negative and count as below 20h.
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += HexText(byte, 2);
        } else {
            out += ch;
        }
    }
}

std::string HexField(std::uint32_t value, std::int16_t width) {
    std::string t = NaturalHexDigits(value);
    if (width > 0) {
        const std::size_t w = static_cast<std::size_t>(width);
        if (t.size() >= w) {
            t = t.substr(t.size() - w);  // only the last `width` digits remain
        } else {
            t.insert(0, w - t.size(), ' ');
        }
    }
    // The h comes on top of the width: 1Fh in width 4 gives two spaces, 1F and h, five characters.
    t += 'h';
    return t;
}

std::string PadField(std::string_view text, int width) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0u;
    // A width of 0 or less yields an empty text.
    if (text.size() >= w) return std::string(text.substr(0, w));
    std::string field(text);
    field.append(w - text.size(), ' ');
    return field;
}

std::string DecimalText(std::int64_t n) {
    // The magnitude is taken in unsigned arithmetic so the most negative
    // value has one too.
    const std::uint64_t magnitude =
        n < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    return (n < 0 ? "-" : " ") + NaturalDecimalDigits(magnitude);
}

std::string DecimalField(std::uint64_t n, int width) {
    std::string digits = NaturalDecimalDigits(n);
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    }
    return digits;
}

}  // namespace vexa
