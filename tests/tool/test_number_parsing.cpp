// What the tool accepts as a number, and the one-line errors for what it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "number_parsing.h"

namespace {

using namespace expd_tool;

TEST(ParseDouble, AcceptsDecimalHexInfNanAndBits)
{
    const struct {
        const char* text;
        NumberSyntax syntax;
        std::uint64_t bits;
    } cases[] = {
        {"1", NumberSyntax::value, 0x3FF0000000000000},
        {"-0", NumberSyntax::value, 0x8000000000000000},
        {"0.1", NumberSyntax::value, 0x3FB999999999999A},  // correctly rounded
        {"0x1.8p+1", NumberSyntax::value, 0x4008000000000000},
        {"-0x1p-1074", NumberSyntax::value, 0x8000000000000001},
        {"4.9e-324", NumberSyntax::value, 0x0000000000000001},  // underflows to the subnormal, kept
        {"inf", NumberSyntax::value, 0x7FF0000000000000},
        {"-inf", NumberSyntax::value, 0xFFF0000000000000},
        {"0x3ff0000000000000", NumberSyntax::raw_bits, 0x3FF0000000000000},
        {"7ff8000000000001", NumberSyntax::raw_bits, 0x7FF8000000000001},  // a NaN payload
        {"0x1", NumberSyntax::raw_bits, 0x0000000000000001},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bits_of(parse_double(c.text, c.syntax)), c.bits) << c.text;
    EXPECT_TRUE(std::isnan(parse_double("nan", NumberSyntax::value)));
}

TEST(ParseDouble, RejectsWithOneLineNamingTheText)
{
    const struct {
        const char* text;
        NumberSyntax syntax;
    } cases[] = {
        {"", NumberSyntax::value},       {"abc", NumberSyntax::value},  {"1.5x", NumberSyntax::value},
        {" 1", NumberSyntax::value},     {"1e999", NumberSyntax::value}, {"0x", NumberSyntax::raw_bits},
        {"0x12345678123456789", NumberSyntax::raw_bits},                 {"0xg0", NumberSyntax::raw_bits},
        {"1.0", NumberSyntax::raw_bits},
    };
    for (const auto& c : cases) {
        try {
            (void)parse_double(c.text, c.syntax);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("'" + std::string(c.text) + "'"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(ParseRange, NeedsFiniteIncreasingBounds)
{
    const Range r = parse_range("-745.5:0x1p+9");
    EXPECT_EQ(r.lo, -745.5);
    EXPECT_EQ(r.hi, 512.0);
    for (const char* bad : {"1", "2:1", "1:1", "-inf:1", "a:1", "1:"})
        EXPECT_THROW(parse_range(bad), std::invalid_argument) << bad;
}

}  // namespace
