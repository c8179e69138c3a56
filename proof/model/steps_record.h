// The record of the steps (src/exp_steps.h) for one call, with the roles the proof needs.
//
// The steps run once whole (exp_steps) for the record of what the routine computes, and
// once piece by piece (exp_reduce, exp_rational, exp_quotient) on the same record, which
// names the quantities the pieces hand over: r_head, r_low, r, q and w.  Equal operations
// share an entry, so when exp_steps chains the pieces as they are written the names fall
// on entries of its own record; the emitter uses only what the whole run reaches.
#pragma once

#include "exp_steps.h"
#include "recording_lanes.h"

namespace expd_model {

struct StepsRecord {
    std::vector<Entry> entries;
    int x, tail, result;
    int r_head, r_low, r, q, w;  // the handed-over quantities
};

inline StepsRecord record_steps()
{
    using L = RecordingLanes;
    Record::current().clear();
    const Recorded x = L::input(Op::input_x);
    const Recorded tail = L::input(Op::input_tail);
    const Recorded result = expd_detail::exp_steps<L>(x, tail);
    const expd_detail::Reduction<L> red = expd_detail::exp_reduce<L>(x, tail);
    const Recorded q = expd_detail::exp_rational<L>(red.r);
    const Recorded w = expd_detail::exp_quotient<L>(red.r, q);
    StepsRecord s{Record::current().entries(), x.id, tail.id, result.id, red.r_head.id, red.r_low.id, red.r.id, q.id, w.id};
    Record::current().clear();
    return s;
}

}  // namespace expd_model
