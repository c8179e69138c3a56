#include "formatting.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <system_error>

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

std::string printed(const char* format, ...)
{
    std::va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length < 0) {
        va_end(again);
        throw std::runtime_error(std::string("cannot format '") + format + "'");
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');  // room for vsnprintf's NUL
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.pop_back();
    return text;
}

std::string hex_float(double d) { return printed("%a", d); }

std::string shortest_decimal(double d)
{
    // 24 characters hold the longest shortest form, "-2.2250738585072014e-308".
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, d);
    if (error != std::errc())
        throw std::logic_error("shortest_decimal: no room for a double");
    return std::string(text, end);
}

namespace {

// Appends c as the tool escapes it in messages: \n, \t, or \xHH for anything that is not
// printable ASCII and for `also` (quotes, backslashes).
void append_escaped(std::string& out, unsigned char c, bool escape_quotes)
{
    if (c == '\n')
        out += "\\n";
    else if (c == '\t')
        out += "\\t";
    else if (c < 0x20 || c >= 0x7f || (escape_quotes && (c == '\'' || c == '\\')))
        out += printed("\\x%02x", c);
    else
        out += static_cast<char>(c);
}

}  // namespace

std::string quote_input(std::string_view text)
{
    // At most 60 characters between the quotes, escapes included: never more than 60
    // characters of the input, and a short line whatever the bytes.
    constexpr std::size_t shown = 60;
    std::string out = "'";
    std::size_t i = 0;
    for (; i < text.size() && out.size() < shown + 1; ++i)
        append_escaped(out, static_cast<unsigned char>(text[i]), true);
    out += "'";
    if (i < text.size())
        out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string message_line(std::string_view message)
{
    constexpr std::size_t longest = 200;
    std::string out;
    for (const char c : message) {
        if (out.size() >= longest) {
            out += "...";
            break;
        }
        append_escaped(out, static_cast<unsigned char>(c), false);
    }
    return out;
}

}  // namespace expd_tool
