// Reading the tool's numbers: decimal, C99 hex floats, inf/nan, or raw bit patterns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace expd_tool {

enum class NumberSyntax {
    value,     // "1", "-2.5e-3", "0x1.8p+1", "inf", "-inf", "nan"
    raw_bits,  // "0x3ff0000000000000": the 64 bits of the double, exactly 1 to 16 hex digits
};

// The double the text names, rounded to nearest for decimals.  Throws
// std::invalid_argument with a one-line message on anything else, trailing junk included.
double parse_double(std::string_view text, NumberSyntax syntax);

// "LO:HI" with LO < HI, both finite.
struct Range {
    double lo, hi;
};
Range parse_range(std::string_view text);

std::uint64_t bits_of(double d);
double from_bits(std::uint64_t b);

// %a of a double, e.g. "0x1.5bf0a8b14576ap+1".
std::string hex_float(double d);

}  // namespace expd_tool
