// The record of the steps (steps_record.h) evaluated operation by operation in MPFR at
// 53 bits, each operation rounded once in the given mode: what the record says the
// routine computes.  With `unfused` naming a fused entry, that one entry is computed as
// two roundings instead (the product, then the sum): what a vocabulary that unfuses that
// step would compute.  The inputs must keep every value of the steps and the result in
// the normal range (x within +-700, |tail| <= 1/16).
#pragma once

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <vector>

#include "steps_record.h"

namespace expd_model {

// `values`, when given, receives the value of every entry.
inline double evaluate_record(const StepsRecord& s, double x, double tail, mpfr_rnd_t mode, int unfused = -1,
                              std::vector<double>* values = nullptr)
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
            if (static_cast<int>(i) == unfused) {
                mpfr_mul(r, a, b, mode);
                mpfr_add(r, r, c, mode);
            } else {
                mpfr_fma(r, a, b, c, mode);
            }
            break;
        case Op::mul: arg(e.a, a), arg(e.b, b), mpfr_mul(r, a, b, mode); break;
        case Op::sub: arg(e.a, a), arg(e.b, b), mpfr_sub(r, a, b, mode); break;
        case Op::add: arg(e.a, a), arg(e.b, b), mpfr_add(r, a, b, mode); break;
        case Op::div: arg(e.a, a), arg(e.b, b), mpfr_div(r, a, b, mode); break;
        }
        v[i] = mpfr_get_d(r, MPFR_RNDN);  // exact: r has 53 bits
    }
    mpfr_clears(a, b, c, r, static_cast<mpfr_ptr>(nullptr));
    if (values)
        *values = v;
    return v[static_cast<std::size_t>(s.result)];
}

// The fused entries of the record, in the order of the steps.
inline std::vector<int> fused_entries(const StepsRecord& s)
{
    std::vector<int> ids;
    for (std::size_t i = 0; i < s.entries.size(); ++i)
        if (s.entries[i].op == Op::fused || s.entries[i].op == Op::fused_sub)
            ids.push_back(static_cast<int>(i));
    return ids;
}

}  // namespace expd_model
