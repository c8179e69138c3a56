// Reading the tool's numbers: decimal, C99 hex floats, inf/nan, or raw bit patterns.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace expd_tool {

enum class NumberSyntax {
    value,     // "1", "-2.5e-3", "0x1.8p+1", "inf", "-inf", "nan"
    raw_bits,  // "0x3ff0000000000000": the 64 bits of the double, 0x and 1 to 16 hex digits
};

// The double the text names, rounded to nearest for decimals (a subnormal result
// included).  A nonzero value beyond the double range is refused either way: one that
// rounds to infinity ("1e400") and one that rounds to zero ("1e-400").  Throws
// std::invalid_argument with a one-line message on anything else, trailing junk included.
double parse_double(std::string_view text, NumberSyntax syntax);

enum class IntegerSyntax {
    digits,        // decimal digits with an optional '+': seeds, thread counts, step counts
    exact_decimal, // also a fraction or an exponent whose value is an exact integer ("1e6", "2.5e3"): sample counts
};

// A whole number in [min, max] for an option.  No sign wrap, no saturation: "-1" and
// "1e30" are out of range, "10abc", "1.5" and "" are not integers, nor is "1e1" with
// IntegerSyntax::digits.  Throws std::invalid_argument naming the option.
std::uint64_t parse_count(std::string_view text, std::string_view option, std::uint64_t min, std::uint64_t max,
                          IntegerSyntax syntax = IntegerSyntax::digits);

// "LO:HI" with LO < HI, both finite, and HI - LO finite.
struct Range {
    double lo, hi;
};
Range parse_range(std::string_view text);

}  // namespace expd_tool
