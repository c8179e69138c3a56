// The tool's text for values and for input: bit patterns, hex floats, decimals that round
// trip, quoted input and message lines, each built to its full length (nothing is cut).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace expd_tool {

std::uint64_t bits_of(double d);
double from_bits(std::uint64_t b);

// printf's text for one format, sized to fit whatever the values are.
[[gnu::format(printf, 1, 2)]] std::string printed(const char* format, ...);

// %a of a double, e.g. "0x1.5bf0a8b14576ap+1", "-0x0.0000000000001p-1022", "inf".
std::string hex_float(double d);

// The shortest decimal that reads back as d: "0.4287", "1e+300", "inf", "nan"; never
// longer than 24 characters, so that a huge value keeps a row's columns.
std::string shortest_decimal(double d);

// Input quoted for a message: at most 60 characters of it, in single quotes, with control
// characters, quotes and bytes outside printable ASCII escaped (\n, \x1b, \xc3); a longer
// input ends in "... (N bytes)".
std::string quote_input(std::string_view text);

// A message made safe for a terminal: every byte outside printable ASCII escaped (\x1b,
// \x9b), at most about 200 bytes.
std::string message_line(std::string_view message);

}  // namespace expd_tool
