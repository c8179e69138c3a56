// expd eval: the report of single calls of __exp__D, from arguments or streamed from a file.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "number_parsing.h"
#include "rounding.h"

namespace expd_tool {

// A failure of the run itself (exit status 1), not of its arguments (std::invalid_argument, 2).
struct RunError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Flushes standard output, checked: a full disk, a closed pipe or descriptor is a RunError.
void flush_stdout();
// Writes `text` to standard output, checked the same way.
void write_stdout(const std::string& text);

// The call in `mode`: the arguments, the result, the flags raised, the correctly rounded
// value in that mode and the verdict.
void print_evaluation(double x, double tail, const RoundingMode& mode);

// Each pair of `values` (a lone last X gets TAIL 0).
void evaluate_values(const std::vector<std::string>& values, NumberSyntax syntax, const RoundingMode& mode);

// One "X [TAIL]" pair per line of `in`, each answered (and standard output flushed) as
// soon as its line is read, in constant memory: a line longer than max_line_bytes is a
// usage error, as is a malformed one (naming its number); a read error is a RunError.
inline constexpr std::size_t max_line_bytes = 4096;
void evaluate_stream(std::FILE* in, NumberSyntax syntax, const RoundingMode& mode);

}  // namespace expd_tool
