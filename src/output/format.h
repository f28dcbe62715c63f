// Pure formatters for the report's numbers and columns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vexa {

// Upper-case hexadecimal digits of a 32-bit pattern. `digits` 0 gives the
// natural text without leading zeros; 1 to 8 gives exactly that many digits,
// filled with 0 or cut to the last ones; more than 8 acts as 8.
std::string HexText(std::uint32_t value, int digits);

// The natural hex text right-aligned in `width` places (cut to the last
// `width` digits when longer), followed by "h". Width 0 or less: no filling.
std::string HexField(std::uint32_t value, std::int16_t width);

// Appends the text with every control byte (below 20h, and 7Fh) written as
// \xNN, so that a name shows on a terminal as one line; every other byte,
// UTF-8 too, stays as it is. For the companion programs' messages.
void AppendControlEscaped(std::string& out, std::string_view text);

// Appends two upper-case hexadecimal digits for every byte, without spaces.
void AppendHexBytes(std::string& out, std::string_view bytes);

// Exactly `width` bytes: the text cut, or filled with spaces on the right.
std::string PadField(std::string_view text, int width);

// A sign place (a minus sign, or a space for zero and positive numbers),
// then the decimal digits of the magnitude.
std::string DecimalText(std::int64_t n);

// The most decimal digits an unsigned 64-bit number has.
constexpr std::size_t kMaxDecimalDigits = 20;

// Writes the decimal digits of `value` backwards so that they end just
// before `end`; gives where they begin. For callers that format in place.
char* PutDecimalDigits(char* end, std::uint64_t value);

// The decimal digits of `n` right-aligned with spaces in `width` places;
// a longer number widens the field and is never cut.
std::string DecimalField(std::uint64_t n, int width);

}  // namespace vexa
