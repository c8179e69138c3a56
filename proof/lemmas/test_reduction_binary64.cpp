// The reduction lemmas in binary64 itself, for every k of the main path and every rounding
// mode, by an exhaustive argument over k, on exp_reduce as each vocabulary of the target
// compiles it (the scalar one of this build, the FMA version's, AVX2, AVX-512, NEON: those
// this CPU runs; the others are skipped by name).
//
// k = truncate(fused(x, log2e, +-1/2)) is monotone in x on each side of zero (each step is
// monotone), so the doubles x with a given k form one run, found here by bisection over the
// ordered bit patterns.  x*log2e - k and x - k*ln2_head are affine in x, so their extremes
// over a run are at its two ends.  Checking both ends of every run, with MPFR's exact
// arithmetic, therefore checks every double x between the range limits:
//   - |x*log2e - k| <= 1/2 + slack, with slack = ulp(t)/2 = 2^-43 to nearest and
//     ulp(t) = 2^-42 in the directed modes, ulp(t) taken at the largest |t| (2^-42 for
//     2^10 <= |t| < 2^11);
//   - r_head = x - k*ln2_head is exact (exp_reduce's r_head equals the exact difference,
//     and so does the rounded product k*ln2_head);
//   - for k != 0, |x| >= 1/4, so x is a multiple of 2^-54, and so is k*ln2_head (a head of
//     32 bits above 2^-32): r_head is a multiple of 2^-54;
//   - r_low and r are the one rounding of k*ln2_tail - tail and of r_head - r_low (tail = 0
//     and the run's ends' tails of +-2^-30 here), as the record says;
//   - the hypotheses the proof gives the model hold: |k| <= k_max, |r_head| <= r_head_max
//     and, per tail class, |rho| = |r_head - r_low| <= rho_max with the tail of the class
//     that makes |rho| largest (|tail_max| with the sign of r_head).  The bounds come from
//     prove.sh --reduction-bounds through the file EXPD_REDUCTION_BOUNDS names
//     (proof/cmake/reduction_with_bounds.sh, as the test runs); without it the test fails.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "exp_constants.h"
#include "support/rounding_modes.h"
#include "vocabulary_steps.h"

namespace expd_model {
void PrintTo(const Vocabulary& v, std::ostream* os) { *os << v.name; }
}  // namespace expd_model

namespace {

using namespace expd_detail;
using expd_model::Reduced;
using expd_model::Vocabulary;

struct Exact {
    mpfr_t v;
    Exact() { mpfr_init2(v, 300); mpfr_set_zero(v, 1); }
    ~Exact() { mpfr_clear(v); }
    Exact(const Exact&) = delete;
};

// The hypotheses of one mode and class, from prove.sh --reduction-bounds.
struct Hypotheses {
    std::string mode;
    double tail_max;
    std::string k_max, r_head_max, rho_max;  // exact dyadic numbers, "m" or "mbe"
};

void set_dyadic(mpfr_t out, const std::string& text)
{
    const std::size_t b = text.find('b');
    mpfr_set_str(out, text.substr(0, b).c_str(), 10, MPFR_RNDN);  // exact at 300 bits
    if (b != std::string::npos)
        mpfr_mul_2si(out, out, std::stol(text.substr(b + 1)), MPFR_RNDN);
}

// The file's lines "MODE TAIL_MAX K_MAX R_HEAD_MAX RHO_MAX"; empty when there is none.
std::vector<Hypotheses> read_hypotheses()
{
    std::vector<Hypotheses> out;
    const char* path = std::getenv("EXPD_REDUCTION_BOUNDS");
    if (!path)
        return out;
    std::ifstream in(path);
    std::string mode, tail;
    Hypotheses h;
    while (in >> mode >> tail >> h.k_max >> h.r_head_max >> h.rho_max) {
        h.mode = mode;
        h.tail_max = std::strtod(tail.c_str(), nullptr);
        out.push_back(h);
    }
    return out;
}

const char* option_name(expd_test::Rounding m)
{
    switch (m) {
    case expd_test::Rounding::upward: return "upward";
    case expd_test::Rounding::downward: return "downward";
    case expd_test::Rounding::toward_zero: return "toward_zero";
    default: return "nearest";
    }
}

class EveryVocabulary : public ::testing::TestWithParam<Vocabulary> {
protected:
    // The largest |k|, |r_head| and, per class of the mode, |rho| over the ends of the runs.
    double largest_k_ = 0;
    Exact largest_r_head_;
    std::vector<Hypotheses> classes_;  // of the mode being checked
    std::vector<std::unique_ptr<Exact>> largest_rho_;

    Reduced reduce(double x, double tail = 0.0) const
    {
        Reduced r;
        GetParam().reduce(&x, &tail, 1, &r);
        return r;
    }
    double k_of(double x) const { return reduce(x).k; }

    // The smallest positive double in [lo, hi] with k_of(sign*x) of magnitude >= m (k monotone in |x|).
    double first_with(double sign, double m, double lo, double hi) const
    {
        std::uint64_t a = std::bit_cast<std::uint64_t>(lo), b = std::bit_cast<std::uint64_t>(hi);
        while (a < b) {
            const std::uint64_t mid = a + (b - a) / 2;
            if (std::fabs(k_of(sign * std::bit_cast<double>(mid))) >= m)
                b = mid;
            else
                a = mid + 1;
        }
        return std::bit_cast<double>(a);
    }

    // The lemmas at one end x of the run of k, and r_low and r for a few tails there.
    void check_end(double x, double k, double slack, const expd_test::RoundingMode& m)
    {
        const char* mode = m.name;
        const Reduced red = reduce(x);
        EXPECT_EQ(red.k, k) << mode << ": k at x=" << std::hexfloat << x;
        Exact exact_product, exact_r_head, theta, limit;
        mpfr_set_d(exact_product.v, k, MPFR_RNDN);
        mpfr_mul_d(exact_product.v, exact_product.v, ln2_head, MPFR_RNDN);  // exact at 300 bits
        mpfr_d_sub(exact_r_head.v, x, exact_product.v, MPFR_RNDN);
        EXPECT_EQ(mpfr_cmp_d(exact_r_head.v, red.r_head), 0) << mode << ": r_head inexact at x=" << std::hexfloat << x;
        largest_k_ = std::max(largest_k_, std::fabs(k));
        if (mpfr_cmpabs(exact_r_head.v, largest_r_head_.v) > 0)
            mpfr_abs(largest_r_head_.v, exact_r_head.v, MPFR_RNDN);
        for (std::size_t c = 0; c < classes_.size(); ++c) {
            const Reduced t = reduce(x, std::copysign(classes_[c].tail_max, red.r_head));
            Exact rho;
            mpfr_set_d(rho.v, t.r_head, MPFR_RNDN);
            mpfr_sub_d(rho.v, rho.v, t.r_low, MPFR_RNDN);  // exact at 300 bits
            if (mpfr_cmpabs(rho.v, largest_rho_[c]->v) > 0)
                mpfr_abs(largest_rho_[c]->v, rho.v, MPFR_RNDN);
        }
        EXPECT_LE(mpfr_min_prec(exact_product.v), 53)
            << mode << ": k*ln2_head not a double for k=" << k;
        // |x*log2e - k| <= 1/2 + slack
        mpfr_set_d(theta.v, x, MPFR_RNDN);
        mpfr_mul_d(theta.v, theta.v, log2e, MPFR_RNDN);
        mpfr_sub_d(theta.v, theta.v, k, MPFR_RNDN);
        mpfr_abs(theta.v, theta.v, MPFR_RNDN);
        mpfr_set_d(limit.v, 0.5 + slack, MPFR_RNDN);
        EXPECT_LE(mpfr_cmp(theta.v, limit.v), 0) << mode << ": |x*log2e - k| above 1/2 + slack at x=" << std::hexfloat << x;
        if (k != 0) {
            EXPECT_GE(std::fabs(x), 0.25) << mode << ": x below 1/4 with k != 0";
            EXPECT_EQ(std::fmod(red.r_head, 0x1p-54), 0.0) << mode << ": r_head not a multiple of 2^-54 at x=" << std::hexfloat << x;
        }
        // r_low = rnd(k*ln2_tail - tail) and r = rnd(r_head - r_low), in the mode.
        const mpfr_rnd_t rnd = expd_ref_mode(m);
        for (const double tail : {0.0, 0x1p-30, -0x1p-30}) {
            const Reduced t = tail == 0.0 ? red : reduce(x, tail);
            mpfr_t p, q;
            mpfr_inits2(53, p, q, static_cast<mpfr_ptr>(nullptr));
            mpfr_set_d(p, k, MPFR_RNDN);
            mpfr_set_d(q, ln2_tail, MPFR_RNDN);
            Exact c;
            mpfr_set_d(c.v, -tail, MPFR_RNDN);
            mpfr_fma(p, p, q, c.v, rnd);
            EXPECT_EQ(mpfr_cmp_d(p, t.r_low), 0) << mode << ": r_low not k*ln2_tail - tail rounded once at x=" << std::hexfloat
                                                 << x << " tail=" << tail;
            mpfr_set_d(q, t.r_head, MPFR_RNDN);
            mpfr_sub_d(q, q, t.r_low, rnd);
            EXPECT_EQ(mpfr_cmp_d(q, t.r), 0) << mode << ": r not r_head - r_low rounded once at x=" << std::hexfloat << x;
            mpfr_clears(p, q, static_cast<mpfr_ptr>(nullptr));
        }
    }

    static mpfr_rnd_t expd_ref_mode(const expd_test::RoundingMode& m)
    {
        switch (m.mode) {
        case expd_test::Rounding::upward: return MPFR_RNDU;
        case expd_test::Rounding::downward: return MPFR_RNDD;
        case expd_test::Rounding::toward_zero: return MPFR_RNDZ;
        default: return MPFR_RNDN;
        }
    }
};

TEST_P(EveryVocabulary, EveryRunOfKInEveryMode)
{
    if (!GetParam().reduce)
        GTEST_SKIP() << GetParam().name << ": " << GetParam().why_not;
    const double t_ulp = 0x1p-42;  // ulp of t for 2^10 <= |t| < 2^11, the largest |t|
    const std::vector<Hypotheses> hypotheses = read_hypotheses();
    ASSERT_FALSE(hypotheses.empty()) << "no hypotheses of the proof to check: EXPD_REDUCTION_BOUNDS names none "
                                        "(run the test through proof/cmake/reduction_with_bounds.sh, as ctest does)";
    for (const expd_test::RoundingMode& m : expd_test::rounding_modes) {
        const double slack = m.mode == expd_test::Rounding::nearest ? t_ulp / 2 : t_ulp;
        classes_.clear();
        largest_rho_.clear();
        for (const Hypotheses& h : hypotheses)
            if (h.mode == option_name(m.mode)) {
                classes_.push_back(h);
                largest_rho_.push_back(std::make_unique<Exact>());
            }
        ASSERT_FALSE(classes_.empty()) << m.name << ": no hypotheses for this mode";
        largest_k_ = 0;
        mpfr_set_zero(largest_r_head_.v, 1);
        std::fesetround(m.fe);
        int runs = 0;
        for (const double sign : {1.0, -1.0}) {
            const double limit = sign > 0 ? exp_overflow_limit : -exp_underflow_limit;
            const double k_last = std::fabs(k_of(sign * limit));
            double start = 0x1p-1074;  // the run of |k| = 0 starts at the smallest positive double
            for (double kk = 0; kk <= k_last; ++kk) {
                const double next = kk < k_last ? first_with(sign, kk + 1, start, limit) : std::nextafter(limit, 1e300);
                const double end = std::nextafter(next, 0.0);  // the last double of this run
                ASSERT_LE(start, end) << m.name << ": empty run for |k| = " << kk;
                ASSERT_EQ(std::fabs(k_of(sign * start)), kk);
                ASSERT_EQ(std::fabs(k_of(sign * end)), kk);
                check_end(sign * start, sign * kk, slack, m);
                check_end(sign * end, sign * kk, slack, m);
                ++runs;
                start = next;
                if (::testing::Test::HasFailure())
                    break;
            }
        }
        std::fesetround(FE_TONEAREST);
        std::printf("%s, %s: %d runs of k checked at both ends\n", GetParam().name.c_str(), m.name, runs);
        // The hypotheses hold at every run's ends, and so for every x.
        for (std::size_t c = 0; c < classes_.size(); ++c) {
            const Hypotheses& h = classes_[c];
            Exact bound;
            set_dyadic(bound.v, h.k_max);
            EXPECT_GE(mpfr_cmp_d(bound.v, largest_k_), 0) << m.name << ": |k| reaches " << largest_k_
                                                                    << ", above the proof's k_max " << h.k_max;
            set_dyadic(bound.v, h.r_head_max);
            EXPECT_GE(mpfr_cmp(bound.v, largest_r_head_.v), 0)
                << m.name << ": |r_head| reaches " << mpfr_get_d(largest_r_head_.v, MPFR_RNDU) << ", above the proof's r_head_max "
                << h.r_head_max;
            set_dyadic(bound.v, h.rho_max);
            EXPECT_GE(mpfr_cmp(bound.v, largest_rho_[c]->v), 0)
                << m.name << ", tail_max " << std::hexfloat << h.tail_max << ": |rho| reaches "
                << mpfr_get_d(largest_rho_[c]->v, MPFR_RNDU) << ", above the proof's rho_max " << h.rho_max;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ReductionBinary64, EveryVocabulary, ::testing::ValuesIn(expd_model::vocabularies()),
                         [](const ::testing::TestParamInfo<Vocabulary>& info) { return info.param.tag; });

}  // namespace
