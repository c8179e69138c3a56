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

namespace {

// Misses per class ("tag/mode"), with the first of each.
class MissReport {
public:
    void add(const Vector& v, double got)
    {
        Class& c = classes_[v.tag + "/" + "nudz"[static_cast<int>(v.mode)]];
        ++c.cases;
        if (matches(v.x, got, v.expected))
            return;
        ++misses_;
        if (c.misses++ == 0)
            c.first = "line " + std::to_string(v.line) + ": x=" + hex(v.x) + " tail=" + hex(v.tail) + " got " +
                      hex(got) + " want " + hex(v.expected);
    }
    void expect_none() const
    {
        for (const auto& [name, c] : classes_)
            if (c.misses)
                ADD_FAILURE() << name << ": " << c.misses << " of " << c.cases << " differ; first at " << c.first;
        EXPECT_EQ(misses_, 0) << "of " << all_vectors().size() << " vectors";
    }

private:
    struct Class {
        int cases = 0, misses = 0;
        std::string first;
    };
    std::map<std::string, Class> classes_;
    int misses_ = 0;
};

}  // namespace

void expect_vectors_bit_exact(const ExpFunction& f)
{
    MissReport report;
    for (const Vector& v : all_vectors()) {
        volatile double vx = v.x, vt = v.tail;  // keep the call where it is relative to the mode change
        set_rounding(fe_rounding(v.mode));
        const double got = f(vx, vt);
        set_rounding(FE_TONEAREST);
        report.add(v, got);
    }
    report.expect_none();
}

void expect_vectors_bit_exact_in_batches(const ExpBatch& f, std::size_t multiple)
{
    std::map<Mode, std::vector<const Vector*>> by_mode;
    for (const Vector& v : all_vectors())
        by_mode[v.mode].push_back(&v);
    MissReport report;
    for (const auto& [mode, cases] : by_mode) {
        std::vector<double> x, t;
        for (const Vector* v : cases) {
            x.push_back(v->x);
            t.push_back(v->tail);
        }
        while (x.size() % multiple) {
            x.push_back(0.0);
            t.push_back(0.0);
        }
        std::vector<double> got(x.size());
        set_rounding(fe_rounding(mode));
        f(x.size(), x.data(), t.data(), got.data());
        set_rounding(FE_TONEAREST);
        for (std::size_t i = 0; i < cases.size(); ++i)
            report.add(*cases[i], got[i]);
    }
    report.expect_none();
}

}  // namespace expd_test
