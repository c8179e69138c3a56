#include "support/vector_check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <string>

#include "support/fenv_access.h"
#include "support/fp_bits.h"
#include "support/special_inputs.h"

namespace expd_test {

const std::vector<Vector>& all_vectors()
{
    static const std::vector<Vector> all = load_vectors(EXPD_VECTORS_FILE);
    return all;
}

namespace {

// The flags a vector wants on this target.  The vectors state them for IEEE 754-2008's
// NaN encoding, where a set top fraction bit marks the quiet kind.  MIPS's legacy encoding
// reverses the two kinds, and with them whether a NaN operand raises invalid: the NaN the
// steps read (x when it is a NaN, else the tail when x is within the range limits) raises
// it exactly when it signals on this target, and nothing else raises it then.
unsigned target_flags(const Vector& v)
{
    unsigned flags = v.flags();
#if defined(__mips__) && !defined(__mips_nan2008)
    const bool tail_read = v.x >= special::underflow_limit && v.x <= special::overflow_limit;
    const double* nan = is_nan(v.x) ? &v.x : is_nan(v.tail) && tail_read ? &v.tail : nullptr;
    if (nan)
        flags = (bits(*nan) & 0x0008000000000000) ? flags | flag::invalid : flags & ~flag::invalid;
#endif
    return flags;
}

// Misses per class ("tag/mode") and per kind (bits, flags, errno), with the first of each.
class MissReport {
public:
    void add_bits(const Vector& v, double got)
    {
        Class& c = count(v, "bits");
        if (matches(v.x, got, v.expected))
            return;
        miss(c, v, "got " + hex(got) + " want " + hex(v.expected));
    }
    void add_flags(const Vector& v, unsigned got_flags, int got_errno)
    {
        Class& f = count(v, "flags");
        const unsigned want_flags = target_flags(v);
        if (target_has_flags && got_flags != want_flags)
            miss(f, v,
                 "raised" + flag_names(got_flags) + ", want" + flag_names(want_flags) + " (missing" +
                     flag_names(want_flags & ~got_flags) + ", spurious" + flag_names(got_flags & ~want_flags) + ")");
        if (!scalb_sets_errno)
            return;
        Class& e = count(v, "errno");
        const int want = v.range_error ? ERANGE : 0;
        if (got_errno != want)
            miss(e, v, "errno " + std::to_string(got_errno) + ", want " + std::to_string(want));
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
    Class& count(const Vector& v, const char* kind)
    {
        Class& c = classes_[v.tag + "/" + rounding_letter(v.mode) + " " + kind];
        ++c.cases;
        return c;
    }
    void miss(Class& c, const Vector& v, const std::string& what)
    {
        ++misses_;
        if (c.misses++ == 0)
            c.first = "line " + std::to_string(v.line) + ": x=" + hex(v.x) + " tail=" + hex(v.tail) + ": " + what;
    }
    std::map<std::string, Class> classes_;
    int misses_ = 0;
};

}  // namespace

// A target without directed modes (WebAssembly) runs the round-to-nearest vectors; the
// tests that say what it cannot check are KnownAnswers.TargetHasDirectedModesAndFlags.
void expect_vectors_match(const ExpFunction& f)
{
    MissReport report;
    for (const Vector& v : all_vectors()) {
        if (!target_has_rounding(v.mode))
            continue;
        volatile double vx = v.x, vt = v.tail;  // keep the call where it is relative to the fenv accesses
        set_rounding(fe_rounding(v.mode));
        clear_flags(all_fp_flags);
        errno = 0;
        const double got = f(vx, vt);
        const unsigned flags = raised_flags();
        const int err = errno;
        set_rounding(FE_TONEAREST);
        report.add_bits(v, got);
        report.add_flags(v, flags, err);
    }
    report.expect_none();
}

void expect_vectors_match_in_batches(const ExpBatch& f, std::size_t multiple, std::size_t block)
{
    std::map<Rounding, std::vector<const Vector*>> by_mode;
    for (const Vector& v : all_vectors())
        if (target_has_rounding(v.mode))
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
            report.add_bits(*cases[i], got[i]);
    }

    block = (block + multiple - 1) / multiple * multiple;
    std::vector<double> x(block), t(block), r(block);
    for (const Vector& v : all_vectors()) {
        if (!target_has_rounding(v.mode))
            continue;
        x.assign(block, v.x);
        t.assign(block, v.tail);
        set_rounding(fe_rounding(v.mode));
        clear_flags(all_fp_flags);
        errno = 0;
        f(block, x.data(), t.data(), r.data());
        const unsigned flags = raised_flags();
        const int err = errno;
        set_rounding(FE_TONEAREST);
        report.add_flags(v, flags, err);
    }
    report.expect_none();
}

}  // namespace expd_test
