// The record the proof's model comes from describes what is computed.
//
// The record of the steps (steps_record.h) is evaluated operation by operation in MPFR,
// each operation rounded once to binary64 in the rounding mode, and compared bit for bit
// with two independent computations over edge and uniform samples in every mode:
//   - the MPFR step reference (tools/reference), the oracle's own transcription of the
//     algorithm: the record and the reference describe the same operations;
//   - the steps compiled with the scalar vocabulary (lanes_scalar.h) under that mode: each
//     operation of the vocabulary is the one rounded IEEE operation the record names it.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "exp_steps.h"
#include "expd/sampling.h"
#include "lanes_scalar.h"
#include "reference/exp_reference.h"
#include "steps_record.h"
#include "support/fp_bits.h"
#include "support/rounding_modes.h"

namespace {

using expd_model::Entry;
using expd_model::Op;
using expd_test::Rounding;

// The record evaluated in MPFR at 53 bits, every operation rounded once in `mode`.  The
// inputs keep every value of the steps and the result in the normal range.
double evaluate_record(const expd_model::StepsRecord& s, double x, double tail, mpfr_rnd_t mode)
{
    std::vector<double> v(s.entries.size());
    mpfr_t a, b, c, r;
    mpfr_inits2(53, a, b, c, r, static_cast<mpfr_ptr>(nullptr));
    for (std::size_t i = 0; i < s.entries.size(); ++i) {
        const Entry& e = s.entries[i];
        auto arg = [&](int id, mpfr_t m) { mpfr_set_d(m, v[static_cast<std::size_t>(id)], MPFR_RNDN); };
        switch (e.op) {
        case Op::input_x: v[i] = x; continue;
        case Op::input_tail: v[i] = tail; continue;
        case Op::constant: v[i] = std::bit_cast<double>(e.bits); continue;
        case Op::half_with_sign_of: v[i] = std::signbit(v[static_cast<std::size_t>(e.a)]) ? -0.5 : 0.5; continue;
        case Op::truncate: v[i] = std::trunc(v[static_cast<std::size_t>(e.a)]); continue;
        case Op::to_double: v[i] = v[static_cast<std::size_t>(e.a)]; continue;
        case Op::scale:
            arg(e.a, a);
            mpfr_mul_2si(r, a, static_cast<long>(v[static_cast<std::size_t>(e.b)]), mode);
            break;
        case Op::fused:
        case Op::fused_sub:
            arg(e.a, a), arg(e.b, b), arg(e.c, c);
            if (e.op == Op::fused_sub)
                mpfr_neg(c, c, MPFR_RNDN);
            mpfr_fma(r, a, b, c, mode);
            break;
        case Op::mul: arg(e.a, a), arg(e.b, b), mpfr_mul(r, a, b, mode); break;
        case Op::sub: arg(e.a, a), arg(e.b, b), mpfr_sub(r, a, b, mode); break;
        case Op::add: arg(e.a, a), arg(e.b, b), mpfr_add(r, a, b, mode); break;
        case Op::div: arg(e.a, a), arg(e.b, b), mpfr_div(r, a, b, mode); break;
        }
        v[i] = mpfr_get_d(r, MPFR_RNDN);  // exact: r has 53 bits
    }
    mpfr_clears(a, b, c, r, static_cast<mpfr_ptr>(nullptr));
    return v[static_cast<std::size_t>(s.result)];
}

// The steps compiled with the scalar vocabulary, in the given mode.
double scalar_steps(double x, double tail, int fe_mode)
{
    using L = expd_detail::ScalarLanes<expd_detail::target_truncation>;
    std::fesetround(fe_mode);
    volatile double vx = x, vt = tail;
    const double y = expd_detail::exp_steps<L>(vx, vt);
    std::fesetround(FE_TONEAREST);
    return y;
}

TEST(StepsRecord, ComputesWhatTheReferenceAndTheScalarVocabularyCompute)
{
    const expd_model::StepsRecord s = expd_model::record_steps();
    const double tail_maxes[] = {0.0, 0x1p-10, 0x1p-4};
    constexpr std::uint64_t samples = 4000;
    for (const expd_test::RoundingMode& m : expd_test::rounding_modes) {
        int differ_reference = 0, differ_scalar = 0;
        for (double tail_max : tail_maxes)
            for (std::uint64_t i = 0; i < samples; ++i) {
                double x, tail;
                if (i & 1)
                    expd_tool::draw_edge_sample(20261226, i, -700.0, 700.0, tail_max, x, tail);
                else
                    expd_tool::draw_uniform_sample(20261226, i, -700.0, 700.0, tail_max, x, tail);
                const double recorded = evaluate_record(s, x, tail, expd_ref::to_mpfr(m.mode));
                const double reference = expd_ref::exp_steps(x, tail, m.mode).value;
                const double scalar = scalar_steps(x, tail, m.fe);
                if (expd_test::bits(recorded) != expd_test::bits(reference) && differ_reference++ < 3)
                    ADD_FAILURE() << m.name << ": the record gives " << expd_test::hex(recorded) << ", the reference "
                                  << expd_test::hex(reference) << " for x=" << expd_test::hex(x)
                                  << " tail=" << expd_test::hex(tail);
                if (expd_test::bits(recorded) != expd_test::bits(scalar) && differ_scalar++ < 3)
                    ADD_FAILURE() << m.name << ": the record gives " << expd_test::hex(recorded)
                                  << ", the scalar vocabulary " << expd_test::hex(scalar) << " for x=" << expd_test::hex(x)
                                  << " tail=" << expd_test::hex(tail);
            }
        EXPECT_EQ(differ_reference, 0) << m.name;
        EXPECT_EQ(differ_scalar, 0) << m.name;
    }
    expd_ref::release_thread_caches();
}

}  // namespace
