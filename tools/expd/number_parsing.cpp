#include "number_parsing.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "formatting.h"

namespace expd_tool {
namespace {

// parse_raw_bits relies on this not returning: its digit loop leaves v unset on the branch that
// calls it.
[[noreturn]] void reject(std::string_view text, const char* why)
{
    throw std::invalid_argument(quote_input(text) + " " + why);
}

double parse_raw_bits(std::string_view text)
{
    std::string_view digits = text;
    if (digits.size() < 2 || digits[0] != '0' || (digits[1] != 'x' && digits[1] != 'X'))
        reject(text, "is not a 64-bit pattern (expected 0x followed by 1 to 16 hex digits)");
    digits.remove_prefix(2);
    if (digits.empty() || digits.size() > 16)
        reject(text, "is not a 64-bit pattern (expected 0x followed by 1 to 16 hex digits)");
    // Digits enter from the low end, so a short pattern is zero-extended on the left: "0x1f" gives
    // 1, then 1 * 16 + 15 = 31. With at most 16 digits the shift loses no bits.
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

// "0", "-0.000e5", "0x0p+3": a literal zero, which no range error can concern.  In a hex
// float the exponent starts at 'p': 'e' is a digit there ("0xep-2000" is 14 * 2^-2000).
bool is_zero_literal(const std::string& s)
{
    std::size_t i = s[0] == '+' || s[0] == '-' ? 1 : 0;
    const bool hex = s.compare(i, 2, "0x") == 0 || s.compare(i, 2, "0X") == 0;
    if (hex)
        i += 2;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (hex ? c == 'p' || c == 'P' : c == 'e' || c == 'E')
            return true;
        if (c != '0' && c != '.')
            return false;
    }
    return true;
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
    // strtod sets errno on a range error but does not clear it on success, so a stale ERANGE would
    // be taken for its own.
    errno = 0;
    char* end = nullptr;
    const double d = std::strtod(s.c_str(), &end);
    // Text without a number leaves end at the start, and an embedded NUL stops strtod early, so
    // both are refused here along with trailing junk.
    if (end != s.c_str() + s.size())
        reject(text, "is not a number (decimal, hex float such as 0x1.8p+1, inf or nan)");
    // ERANGE: beyond the largest double (rounded to infinity), or below the double range
    // altogether (rounded to zero); a subnormal result is kept, as any rounded decimal.
    if (errno == ERANGE && std::isinf(d))
        reject(text, "is out of the double range (write inf for infinity)");
    if (errno == ERANGE && d == 0 && !is_zero_literal(s))
        reject(text, "is below the double range: it would round to zero (write 0 for zero)");
    return d;
}

std::uint64_t parse_count(std::string_view text, std::string_view option, std::uint64_t min, std::uint64_t max,
                          IntegerSyntax syntax)
{
    const std::string name(option);
    const auto out_of_range = [&] {
        throw std::invalid_argument(name + ": " + quote_input(text) + " is out of range (" + std::to_string(min) +
                                    " to " + std::to_string(max) + ")");
    };
    const auto not_integer = [&] { throw std::invalid_argument(name + ": " + quote_input(text) + " is not an integer"); };

    // [+-] digits [. digits] [(e|E) [+-] digits], with at least one mantissa digit.
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    std::string digits;  // the mantissa's digits, the decimal point dropped
    long long point_shift = 0;  // value = digits * 10^point_shift
    bool any = false;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, any = true)
        digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, any = true) {
            digits += text[i];
            --point_shift;
        }
    }
    if (!any)
        not_integer();
    if (syntax == IntegerSyntax::digits && text.find_first_of(".eE") != std::string_view::npos)
        throw std::invalid_argument(name + ": " + quote_input(text) + " is not a decimal integer (digits only)");
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool exponent_negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            exponent_negative = text[i++] == '-';
        // The exponent saturates where its size no longer matters: beyond the text's length
        // plus 21, a nonzero mantissa is above 10^20 (out of range) or has more places to
        // drop than digits (not an integer), whatever the exponent's true size.
        const auto exponent_cap = static_cast<long long>(text.size()) + 21;
        long long exponent = 0;
        bool exponent_digits = false;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i, exponent_digits = true)
            exponent = std::min(exponent * 10 + (text[i] - '0'), exponent_cap);
        if (!exponent_digits)
            not_integer();
        point_shift += exponent_negative ? -exponent : exponent;
    }
    if (i != text.size())
        not_integer();

    // Drop leading zeros; an all-zero mantissa is 0 whatever its exponent.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.empty())
        return min == 0 ? 0 : (out_of_range(), 0);
    // A negative exponent must only remove trailing zeros.
    for (; point_shift < 0; ++point_shift) {
        if (digits.back() != '0')
            not_integer();
        digits.pop_back();
    }
    if (negative)
        out_of_range();
    if (static_cast<long long>(digits.size()) + point_shift > 20)
        out_of_range();
    digits.append(static_cast<std::size_t>(point_shift), '0');
    std::uint64_t value = 0;
    for (char c : digits) {
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10)
            out_of_range();
        value = value * 10 + d;
    }
    if (value < min || value > max)
        out_of_range();
    return value;
}

Range parse_range(std::string_view text)
{
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos)
        throw std::invalid_argument("--range: " + quote_input(text) + " is not a range LO:HI");
    const auto bound = [](std::string_view part) {
        try {
            return parse_double(part, NumberSyntax::value);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument(std::string("--range: ") + e.what());
        }
    };
    const Range r{bound(text.substr(0, colon)), bound(text.substr(colon + 1))};
    if (!std::isfinite(r.lo) || !std::isfinite(r.hi) || !(r.lo < r.hi))
        throw std::invalid_argument("--range: " + quote_input(text) + " needs finite LO < HI");
    if (!std::isfinite(r.hi - r.lo))
        throw std::invalid_argument("--range: " + quote_input(text) + " is too wide (HI - LO overflows)");
    return r;
}

}  // namespace expd_tool
