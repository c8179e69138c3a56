// What the tool accepts as a number, and the one-line errors for what it does not.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "formatting.h"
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
        {"4.9e-324", NumberSyntax::value, 0x0000000000000001},  // rounds to the smallest subnormal, kept
        {"1e-320", NumberSyntax::value, 0x00000000000007E8},    // a subnormal, rounded as any decimal
        {"0e-500", NumberSyntax::value, 0x0000000000000000},    // zero, whatever its exponent
        {"0x0p-2000", NumberSyntax::value, 0x0000000000000000},
        {"0xep-4", NumberSyntax::value, 0x3FEC000000000000},     // 14 * 2^-4: in a hex float 'e' is a digit
        {"0x.ep+1", NumberSyntax::value, 0x3FFC000000000000},    // 14/16 * 2
        {"inf", NumberSyntax::value, 0x7FF0000000000000},
        {"-inf", NumberSyntax::value, 0xFFF0000000000000},
        {"0x3ff0000000000000", NumberSyntax::raw_bits, 0x3FF0000000000000},
        {"0x7ff8000000000001", NumberSyntax::raw_bits, 0x7FF8000000000001},  // a NaN payload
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
        // Without 0x a pattern is not read as one.
        {"3ff0000000000000", NumberSyntax::raw_bits},
        // Beyond the double range on either side: no silent infinity, no silent zero.
        {"1e400", NumberSyntax::value},  {"1e-400", NumberSyntax::value}, {"-1e-400", NumberSyntax::value},
        {"0x1p-1080", NumberSyntax::value},
        // Hex digits that read like a decimal exponent are digits: nonzero, below the range.
        {"0xep-2000", NumberSyntax::value}, {"0x0ep-2000", NumberSyntax::value}, {"-0xEp-2000", NumberSyntax::value},
        {"0x0.0ep-2000", NumberSyntax::value},
        // No character is special: the unit separator is not a mark to drop.
        {"\x1f" "5", NumberSyntax::value},
    };
    for (const auto& c : cases) {
        try {
            (void)parse_double(c.text, c.syntax);
            ADD_FAILURE() << "accepted '" << c.text << "'";
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(quote_input(c.text)), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(ParseRange, NeedsFiniteIncreasingBounds)
{
    const Range r = parse_range("-745.5:0x1p+9");
    EXPECT_EQ(r.lo, -745.5);
    EXPECT_EQ(r.hi, 512.0);
    for (const char* bad : {"1", "2:1", "1:1", "-inf:1", "a:1", "1:", "-1e308:1e308", "-0x1p1023:0x1p1023", "1:2:3"}) {
        try {
            (void)parse_range(bad);
            ADD_FAILURE() << "accepted '" << bad << "'";
        } catch (const std::invalid_argument& e) {
            // Every refusal names the option, also one that comes from reading a bound.
            EXPECT_EQ(std::string(e.what()).rfind("--range: '", 0), 0u) << e.what();
        }
    }
    const Range widest = parse_range("-0x1p1022:0x1p1022");  // width 2^1023, finite
    EXPECT_EQ(widest.hi - widest.lo, 0x1p1023);
}

// Counts: exact integers only, in range, never wrapped or saturated.
TEST(ParseCount, AcceptsExactIntegersInRange)
{
    // A fraction or exponent is fine as long as the value is whole: 120e-1 is 12 and 2.5e3 is
    // 2500. The last row needs all 64 bits; going through a double would round
    // 1.8446744073709551615e19 up to 2^64, which no longer fits.
    const struct {
        const char* text;
        std::uint64_t min, max, value;
    } cases[] = {
        {"1", 1, 100, 1},
        {"1e6", 1, 1u << 30, 1000000},
        {"1E6", 1, 1u << 30, 1000000},
        {"2.5e3", 1, 1u << 30, 2500},
        {"1000.000", 1, 1u << 30, 1000},
        {"120e-1", 0, 100, 12},
        {"+7", 0, 100, 7},
        {"0", 0, 100, 0},
        {"-0", 0, 100, 0},
        {"007", 0, 100, 7},
        {"18446744073709551615", 0, UINT64_MAX, UINT64_MAX},
        {"1.8446744073709551615e19", 0, UINT64_MAX, UINT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_count(c.text, "--n", c.min, c.max, IntegerSyntax::exact_decimal), c.value) << c.text;
}

// Seeds, thread and step counts: decimal digits only.
TEST(ParseCount, DigitsOnlyWhereTheManualSaysDecimalIntegers)
{
    // With no syntax argument the digits-only rule applies. A leading plus sign is still allowed,
    // and so is the full 64-bit range.
    EXPECT_EQ(parse_count("18446744073709551615", "--seed", 0, UINT64_MAX), UINT64_MAX);
    EXPECT_EQ(parse_count("+64", "--threads", 1, 1024), 64u);
    // Every text here denotes a whole number, so the notation alone is what gets it refused. 1E6
    // and 2.5e3 are also above the maximum of 1024, yet the message must be about the digits: the
    // syntax is judged before the range.
    for (const char* text : {"1e1", "2.5e3", "1000.000", "1E6", "120e-1"}) {
        try {
            (void)parse_count(text, "--threads", 1, 1024);
            ADD_FAILURE() << "accepted '" << text << "'";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "--threads: '" + std::string(text) + "' is not a decimal integer (digits only)");
        }
    }
}

TEST(ParseCount, RefusesWhatIsNotAnExactIntegerOrIsOutOfRange)
{
    // The reason tells a malformed text from a well-formed one that is too large. 12e-1 is 1.2 and
    // so no integer, whereas 184467440737095516160e-1 is exactly 2^64, one above the maximum. The
    // row with twenty-three exponent characters must be out of range too, so the exponent itself
    // must not wrap.
    const struct {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "is not an integer"},
        {"10abc", "is not an integer"},
        {"1.5", "is not an integer"},
        {"12e-1", "is not an integer"},
        {"1e", "is not an integer"},
        {"e6", "is not an integer"},
        {".", "is not an integer"},
        {"0x10", "is not an integer"},
        {" 1", "is not an integer"},
        {"1 ", "is not an integer"},
        {"inf", "is not an integer"},
        {"nan", "is not an integer"},
        {"-1", "is out of range (0 to 18446744073709551615)"},
        {"18446744073709551616", "is out of range"},
        {"99999999999999999999", "is out of range"},
        {"1e20", "is out of range"},
        {"1e99999999999999999999", "is out of range"},
        {"184467440737095516160e-1", "is out of range"},
    };
    for (const auto& c : cases) {
        try {
            const auto v = parse_count(c.text, "--seed", 0, UINT64_MAX, IntegerSyntax::exact_decimal);
            ADD_FAILURE() << "accepted '" << c.text << "' as " << v;
        } catch (const std::invalid_argument& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. It lets most rows leave out the limits that follow "is out of range"; the row
            // for -1 spells them out.
            EXPECT_EQ(message.rfind("--seed: '" + std::string(c.text) + "' " + c.why, 0), 0u) << message;
        }
    }
    // One step outside either end of 1 to 10 is refused, also when the value is written with an
    // exponent: 1.1e1 is 11.
    EXPECT_THROW(parse_count("0", "--samples", 1, 10), std::invalid_argument);
    EXPECT_THROW(parse_count("11", "--samples", 1, 10), std::invalid_argument);
    EXPECT_THROW(parse_count("1.1e1", "--samples", 1, 10, IntegerSyntax::exact_decimal), std::invalid_argument);
}

// An exponent is saturated only where its true size could not change the verdict: a
// mantissa of a million digits read with an exponent of as many is still the integer it
// is, and exponents far beyond any mantissa keep their verdicts.
TEST(ParseCount, LongMantissasWithExponentsOfTheirLength)
{
    const std::string zeros(999999, '0');
    const auto count = [](const std::string& text) {
        return parse_count(text, "--n", 0, 10, IntegerSyntax::exact_decimal);
    };
    EXPECT_EQ(count("1" + zeros + "e-999999"), 1u);
    EXPECT_EQ(count("0." + zeros + "7e1000000"), 7u);
    EXPECT_EQ(count("3" + zeros + "0e-1000000"), 3u);
    EXPECT_EQ(count("0." + zeros + "00000000000000000001e1000020"), 10u);
    const struct {
        std::string text;
        const char* why;
    } refused[] = {
        {"1" + zeros + "e-1000000", "is not an integer"},
        {"1e" + std::string(40, '9'), "is out of range"},
        {"1e-" + std::string(40, '9'), "is not an integer"},
        {"0." + zeros + "1e" + std::string(40, '9'), "is out of range"},
        {"0." + zeros + "00000000000000000001e1000021", "is out of range"},
    };
    // A short text: the exponent's cap is its length plus a margin, never the length alone
    // (0.1e99 saturated at 6 would read as 10^5).
    EXPECT_THROW(parse_count("0.1e99", "--n", 0, UINT64_MAX, IntegerSyntax::exact_decimal), std::invalid_argument);
    EXPECT_EQ(parse_count("0.1e20", "--n", 0, UINT64_MAX, IntegerSyntax::exact_decimal), 10000000000000000000u);
    for (const auto& r : refused) {
        try {
            (void)count(r.text);
            ADD_FAILURE() << "accepted " << r.text.size() << " characters";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(r.why), std::string::npos) << e.what();
        }
    }
}

// Input in a message: bounded, with nothing that a terminal would act on.
TEST(QuoteInput, BoundsAndEscapes)
{
    EXPECT_EQ(quote_input("1.5x"), "'1.5x'");
    // The escape character followed by [2J would clear a terminal. Only the control byte has to be
    // replaced to disarm it, so the rest stays readable.
    EXPECT_EQ(quote_input("a\x1b[2Jb\n\t"), "'a\\x1b[2Jb\\n\\t'");
    // A quote inside the text is escaped as well, so that it cannot be taken for the closing one.
    EXPECT_EQ(quote_input("it's"), "'it\\x27s'");
    // Bytes outside ASCII are escaped one at a time: the two UTF-8 bytes of a single letter give
    // two escapes.
    EXPECT_EQ(quote_input("\xc3\xa9"), "'\\xc3\\xa9'");
    // A hundred million characters must shrink to at most 90, counting the quotes and the note
    // with the original size, while the beginning stays visible.
    const std::string huge(100000000, '7');
    const std::string q = quote_input(huge);
    EXPECT_LE(q.size(), 90u) << q;
    EXPECT_EQ(q.rfind("'777", 0), 0u);
    EXPECT_NE(q.find("... (100000000 bytes)"), std::string::npos) << q;
}

// A message line: every byte outside printable ASCII escaped, the length bounded.
TEST(MessageLine, EscapesEveryByteATerminalCouldActOn)
{
    EXPECT_EQ(message_line("it's 'a'"), "it's 'a'");
    EXPECT_EQ(message_line("--\xc3\xa9\x9b" "31m\x1b[2J\x7f\n"), "--\\xc3\\xa9\\x9b31m\\x1b[2J\\x7f\\n");
    EXPECT_LE(message_line(std::string(100000, '\x9b')).size(), 210u);
}

// The text of values, at full length: nothing cut whatever the value.
TEST(Formatting, ValuesAtFullLength)
{
    EXPECT_EQ(hex_float(-0x1.fffffffffffffp+1023), "-0x1.fffffffffffffp+1023");
    EXPECT_EQ(hex_float(0x1p-1074), "0x0.0000000000001p-1022");
    EXPECT_EQ(printed("%s|%d", std::string(1000, 'x').c_str(), 7), std::string(1000, 'x') + "|7");
    EXPECT_EQ(shortest_decimal(0.4287), "0.4287");
    EXPECT_EQ(shortest_decimal(1e300), "1e+300");
    EXPECT_EQ(shortest_decimal(-2.2250738585072014e-308), "-2.2250738585072014e-308");
    EXPECT_EQ(shortest_decimal(std::numeric_limits<double>::infinity()), "inf");
}

}  // namespace
