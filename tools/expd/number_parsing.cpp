#include "number_parsing.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace expd_tool {

std::uint64_t bits_of(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

double from_bits(std::uint64_t b)
{
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

std::string hex_float(double d)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a", d);
    return buf;
}

namespace {

[[noreturn]] void reject(std::string_view text, const char* why)
{
    throw std::invalid_argument("'" + std::string(text) + "' " + why);
}

double parse_raw_bits(std::string_view text)
{
    std::string_view digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits.remove_prefix(2);
    if (digits.empty() || digits.size() > 16)
        reject(text, "is not a 64-bit pattern (expected 0x followed by 1 to 16 hex digits)");
    std::uint64_t bits = 0;
    for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            reject(text, "is not a 64-bit pattern (expected 0x followed by 1 to 16 hex digits)");
        bits = (bits << 4) | static_cast<std::uint64_t>(v);
    }
    return from_bits(bits);
}

}  // namespace

double parse_double(std::string_view text, NumberSyntax syntax)
{
    if (syntax == NumberSyntax::raw_bits)
        return parse_raw_bits(text);

    // strtod reads decimals (correctly rounded), hex floats, inf and nan; it must consume
    // the whole text and the text must not start with blanks it would skip.
    const std::string s(text);
    if (s.empty() || std::isspace(static_cast<unsigned char>(s[0])))
        reject(text, "is not a number");
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size())
        reject(text, "is not a number (decimal, hex float such as 0x1.8p+1, inf or nan)");
    // ERANGE on underflow still gives the correctly rounded tiny value; on overflow the
    // text named a finite number beyond the largest double.
    if (errno == ERANGE && std::isinf(d))
        reject(text, "is out of the double range (write inf for infinity)");
    return d;
}

Range parse_range(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        throw std::invalid_argument("'" + std::string(text) + "' is not a range LO:HI");
    const Range r{parse_double(text.substr(0, colon), NumberSyntax::value),
                  parse_double(text.substr(colon + 1), NumberSyntax::value)};
    if (!std::isfinite(r.lo) || !std::isfinite(r.hi) || !(r.lo < r.hi))
        throw std::invalid_argument("range '" + std::string(text) + "' needs finite LO < HI");
    return r;
}

}  // namespace expd_tool
