/*
 * Evaluates __exp__D on pairs of x and tail, taken from a list of words or from the lines of a
 * stream, and prints each result beside the exact value. Both evaluate functions turn text into
 * doubles and hand them to print_evaluation, which changes the rounding mode around the kernel
 * call alone. Bad input throws std::invalid_argument; a failed read or write throws RunError. The
 * printf calls are not checked, so a lost write shows up in flush_stdout, which evaluate_values
 * leaves to its caller.
 */
#include "eval_command.h"

#include <algorithm>
#include <cerrno>
#include <cfenv>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "error_stats.h"
#include "exact_in_mode.h"
#include "expd.h"
#include "formatting.h"

namespace expd_tool {
namespace {

std::string flag_names(int flags)
{
    static const struct {
        int flag;
        const char* name;
    } names[] = {{FE_INVALID, "invalid"},
                 {FE_DIVBYZERO, "divbyzero"},
                 {FE_OVERFLOW, "overflow"},
                 {FE_UNDERFLOW, "underflow"},
                 {FE_INEXACT, "inexact"}};
    std::string s;
    // Joins the set flags in table order: FE_INEXACT | FE_OVERFLOW gives "overflow inexact".
    for (const auto& n : names)
        if (flags & n.flag)
            s += (s.empty() ? "" : " ") + std::string(n.name);
    return s.empty() ? "none" : s;
}

void print_value(const char* label, double v)
{
    std::printf("%-8s %-24s %.17g  bits 0x%016" PRIx64 "\n", label, hex_float(v).c_str(), v, bits_of(v));
}

}  // namespace

void flush_stdout()
{
    errno = 0;
    // ferror also catches an earlier printf that failed, as the stream's error mark stays set.
    // errno may then still be 0, and EIO stands in for it.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw RunError(std::string("cannot write to standard output: ") + std::strerror(errno ? errno : EIO));
}

void write_stdout(const std::string& text)
{
    errno = 0;
    // A full count only means that the text was buffered; flush_stdout tells whether it got out.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw RunError(std::string("cannot write to standard output: ") + std::strerror(errno ? errno : EIO));
}

void print_evaluation(double x, double tail, const RoundingMode& mode)
{
    // Exception flags are sticky, so they are cleared just before the call and read straight after
    // it, before MPFR or printf can raise more.
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(mode.fe);
    const double y = __exp__D(x, tail);
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    // The exact value, the error and the decimal output below are all computed in
    // round-to-nearest. The caller's mode is not saved: it is nearest after every call.
    std::fesetround(FE_TONEAREST);

    print_value("x", x);
    print_value("tail", tail);
    print_value("result", y);
    std::printf("flags    %s\n", flag_names(raised).c_str());
    // An infinite x with a finite tail goes on, since e^(x + tail) is then inf or 0.
    if (std::isnan(x) || std::isnan(tail) || std::isinf(tail)) {
        std::printf("exact    (not a number: e^(x + tail) is undefined)\n\n");
        return;
    }
    const ExactInMode exact(x, tail);
    const double wanted = exact.rounded(expd_ref::to_mpfr(mode.mode));
    std::printf("exact    %-24s %.17g  (e^(x + tail) correctly rounded, %s, MPFR)\n", hex_float(wanted).c_str(),
                wanted, mode.option);
    // A NaN has no distance from the exact value and no side, so it must leave before ulp_error
    // and compare.
    if (std::isnan(y)) {
        std::printf("error    none: the result is NaN where e^(x + tail) is not, not correctly rounded (%s)\n\n",
                    mode.option);
        return;
    }
    // One count: the distance from e^(x + tail) in ulps of its correctly rounded (nearest)
    // value, the metric of the whole tool; the verdict compares bits in the chosen mode.
    const double error = exact.ulp_error(y);
    const int side = exact.compare(y);
    const char* where = side > 0 ? "above" : side < 0 ? "below" : "(exact)";
    // Comparing bits rather than using == also tells +0 from -0.
    const bool correct = bits_of(y) == bits_of(wanted);
    std::printf("error    %s ulp %s%s, %scorrectly rounded (%s)\n\n", ulps_text(error).c_str(), where,
                side ? " e^(x + tail)" : "", correct ? "" : "not ", mode.option);
}

void evaluate_values(const std::vector<std::string>& values, NumberSyntax syntax, const RoundingMode& mode)
{
    // Every value is read before the first is answered: a typo gives one line and no output.
    std::vector<double> numbers;
    for (const std::string& v : values)
        numbers.push_back(parse_double(v, syntax));
    // Values pair up as x and tail, and an odd last one gets tail 0: 1 0 2 evaluates (1, 0) and
    // (2, 0).
    for (std::size_t i = 0; i < numbers.size(); i += 2)
        print_evaluation(numbers[i], i + 1 < numbers.size() ? numbers[i + 1] : 0.0, mode);
}

void evaluate_stream(std::FILE* in, NumberSyntax syntax, const RoundingMode& mode)
{
    std::string line;
    line.reserve(max_line_bytes);
    errno = 0;
    for (long number = 1;; ++number) {
        line.clear();
        int c;
        // getc_unlocked takes no lock, so no other thread may use the stream during the loop.
        while ((c = getc_unlocked(in)) != EOF && c != '\n') {
            // Checked before the append: a line of exactly max_line_bytes passes, and input
            // without a newline cannot grow the string further.
            if (line.size() == max_line_bytes)
                throw std::invalid_argument("standard input line " + std::to_string(number) + " is longer than " +
                                            std::to_string(max_line_bytes) + " bytes");
            line += static_cast<char>(c);
        }
        // Comes before any parsing, so that a line cut off by a read error is not evaluated as if
        // whole.
        if (c == EOF && std::ferror(in))
            throw RunError(std::string("cannot read standard input: ") + std::strerror(errno ? errno : EIO));
        // Input that ends in a newline stops here; a last line without one is still answered and
        // stops at the end of the loop.
        if (c == EOF && line.empty())
            return;
        if (const auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::vector<std::string> words;
        // The separators include \r, so CRLF lines read alike. The min turns npos into the line's
        // end for the last word. Blank and comment lines yield no words, but still count in
        // number.
        for (std::size_t at = 0; (at = line.find_first_not_of(" \t\r\v\f", at)) != std::string::npos;) {
            const std::size_t end = std::min(line.find_first_of(" \t\r\v\f", at), line.size());
            words.push_back(line.substr(at, end - at));
            at = end;
        }
        if (words.size() > 2)
            throw std::invalid_argument("standard input line " + std::to_string(number) + ": expected X [TAIL]");
        if (!words.empty()) {
            double x, tail = 0;
            try {
                x = parse_double(words[0], syntax);
                if (words.size() == 2)
                    tail = parse_double(words[1], syntax);
            } catch (const std::invalid_argument& e) {
                // Adds the line number to the parser's message. The answers to earlier lines are
                // already out.
                throw std::invalid_argument("standard input line " + std::to_string(number) + ": " + e.what());
            }
            print_evaluation(x, tail, mode);
            // Flushed per line, so that a program on the other end of a pipe gets each answer
            // before it sends the next line, and a failed write ends the loop at once.
            flush_stdout();
        }
        if (c == EOF)
            return;
    }
}

}  // namespace expd_tool
