#include "support/vector_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/fenv_access.h"
#include "support/fp_bits.h"

namespace expd_test {

const std::vector<Vector>& all_vectors()
{
    static const std::vector<Vector> all = load_vectors(EXPD_VECTORS_FILE);
    return all;
}

void expect_vectors_bit_exact(const ExpFunction& f)
{
    struct ClassReport {
        int cases = 0, misses = 0;
        std::string first;
    };
    std::map<std::string, ClassReport> report;
    int misses = 0;
    for (const Vector& v : all_vectors()) {
        volatile double vx = v.x, vt = v.tail;  // keep the call where it is relative to the mode change
        set_rounding(fe_rounding(v.mode));
        const double got = f(vx, vt);
        set_rounding(FE_TONEAREST);
        ClassReport& r = report[v.tag + "/" + "nudz"[static_cast<int>(v.mode)]];
        ++r.cases;
        if (matches(v.x, got, v.expected))
            continue;
        ++misses;
        if (r.misses++ == 0)
            r.first = "line " + std::to_string(v.line) + ": x=" + hex(v.x) + " tail=" + hex(v.tail) + " got " +
                      hex(got) + " want " + hex(v.expected);
    }
    for (const auto& [cls, r] : report)
        if (r.misses)
            ADD_FAILURE() << cls << ": " << r.misses << " of " << r.cases << " differ; first at " << r.first;
    EXPECT_EQ(misses, 0) << "of " << all_vectors().size() << " vectors";
}

}  // namespace expd_test
