// Reads the known-answer vectors written by tools/gen_vectors.
#pragma once

#include <string>
#include <vector>

namespace expd_test {

enum class Mode { nearest, upward, downward, toward_zero };

struct Vector {
    double x, tail, expected;
    Mode mode;
    std::string tag;
    int line;
};

// Throws std::runtime_error naming the file and line of anything malformed.
std::vector<Vector> load_vectors(const std::string& path);

// The <cfenv> rounding macro for a mode.
int fe_rounding(Mode mode);

}  // namespace expd_test
