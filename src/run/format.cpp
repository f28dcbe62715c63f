/*
 * Builds the number and text fields of the report. Digits are stored from the end of a fixed
 * buffer backwards, so they need no reversal, and the do-while loops give zero its one digit.
 * Hexadecimal fields lose high digits that do not fit, while decimal fields grow past their width.
 */
#include "run/format.h"

namespace vexa {
namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Digits of `value` in `base`, most significant first, no leading zeros.
std::string NaturalDigits(std::uint64_t value, unsigned base) {
    // Twenty places hold the largest 64-bit value in decimal; a base below 10 could need more.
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
    // The low digits are kept: 1234h with 2 digits gives "34", while Ah with 4 gives "000A".
    if (natural.size() >= count) return natural.substr(natural.size() - count);
    return std::string(count - natural.size(), '0') + natural;
}

void AppendHexField(std::string& out, std::uint32_t value, std::int16_t width) {
    char digits[8];
    std::size_t first = 8;
    do {
        digits[--first] = kDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::size_t count = 8 - first;
    // A width of 0 or less neither pads nor cuts. The closing h is not counted: 1Ah with width 4
    // gives two spaces and "1Ah".
    if (width > 0) {
        const std::size_t w = static_cast<std::size_t>(width);
        if (count > w) {
            first += count - w;  // only the last `width` digits remain
            count = w;
        } else {
            out.append(w - count, ' ');
        }
    }
    out.append(digits + first, count);
    out += 'h';
}

std::string HexField(std::uint32_t value, std::int16_t width) {
    std::string t;
    AppendHexField(t, value, width);
    return t;
}

std::string PadField(std::string_view text, int width) {
    const std::size_t w = width > 0 ? static_cast<std::size_t>(width) : 0u;
    if (text.size() >= w) return std::string(text.substr(0, w));
    std::string field(text);
    field.append(w - text.size(), ' ');
    return field;
}

void AppendDecimalText(std::string& out, std::int64_t n) {
    // The magnitude is taken in unsigned arithmetic so the most negative
    // value has one too.
    std::uint64_t magnitude = n < 0 ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(n)
                                    : static_cast<std::uint64_t>(n);
    char digits[20];
    std::size_t first = 20;
    do {
        digits[--first] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // The sign place is always filled, so 5 becomes " 5" and -5 becomes "-5".
    out += n < 0 ? '-' : ' ';
    out.append(digits + first, 20 - first);
}

std::string DecimalText(std::int64_t n) {
    std::string text;
    AppendDecimalText(text, n);
    return text;
}

std::string DecimalField(std::uint64_t n, int width) {
    std::string digits = NaturalDigits(n, 10);
    // DecimalField(7, 2) gives " 7", but 123 with width 2 stays "123".
    if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
        digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
    }
    return digits;
}

}  // namespace vexa
