// The known-answer vectors file: its one reader (tests, fuzzer seeds) and its one writer
// (tools/gen_vectors).
//
// One vector per line, seven fields:
//   x tail expected   binary64 bit patterns, 16 hex digits each
//   mode              rounding mode letter (rounding_modes.h)
//   flags             the exception flags the steps raise (fp_flags.h letters)
//   errno             ERANGE where glibc's scalb sets it, else "-"
//   class             what the case catches
#pragma once

#include <string>
#include <vector>

#include "support/fp_flags.h"
#include "support/rounding_modes.h"

namespace expd_test {

struct Vector {
    double x, tail, expected;
    Rounding mode;
    unsigned flags_after_rounding, flags_before_rounding;  // under each tininess rule
    bool range_error;                                      // errno = ERANGE (glibc's scalb)
    std::string tag;
    int line = 0;  // in the file, for messages (0 when not read from one)

    unsigned flags(Tininess rule = target_tininess) const
    {
        return rule == Tininess::after_rounding ? flags_after_rounding : flags_before_rounding;
    }
};

// Throws std::runtime_error naming the file and line of anything malformed.
std::vector<Vector> load_vectors(const std::string& path);

// The comment block that opens the file, and one line of it (without the newline).
std::string vectors_header();
std::string format_vector(const Vector& v);

}  // namespace expd_test
