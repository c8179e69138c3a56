// The record the proof's model comes from describes what every version computes.
//
// The record of the steps (steps_record.h) is evaluated operation by operation in MPFR,
// each operation rounded once in the rounding mode (record_evaluation.h), and compared
// bit for bit, in every mode:
//   - with the known-answer vectors of the main path (tests/data/exp_vectors.txt, from the
//     MPFR step reference), and with the step reference itself on samples: the record and
//     the oracle's own transcription of the algorithm describe the same operations;
//   - with every version this machine can run, on the vectors, on x where k changes and
//     on edge and uniform samples: the portable and the FMA versions of __exp__D, the
//     steps over this build's scalar vocabulary, and every vector variant and SIMD array
//     loop of the target (each skipped, by name, where the CPU lacks it);
//   - step by step with every vocabulary: the operands of each fused step, taken from the
//     record on those inputs where two roundings would give another value, through the
//     vocabulary's own operation (vocabulary_steps.h).  Unfusing one step in one
//     vocabulary changes its value on those operands; most such changes are too small to
//     reach the result, which is why the steps are compared one by one.
#include <gtest/gtest.h>

#include <mpfr.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "exp_steps.h"
#include "expd.h"
#include "expd/sampling.h"
#include "lanes_scalar.h"
#include "record_evaluation.h"
#include "reference/exp_reference.h"
#include "steps_record.h"
#include "support/fp_bits.h"
#include "support/lane_functions.h"
#include "support/rounding_modes.h"
#include "support/vector_check.h"
#include "vocabulary_steps.h"
#if EXPD_TEST_INTERNALS
#include "exp_scalar_versions.h"
#endif

namespace expd_model {
void PrintTo(const Vocabulary& v, std::ostream* os) { *os << v.name; }
}  // namespace expd_model

namespace {

using expd_model::Entry;
using expd_model::FusedStep;
using expd_model::Op;
using expd_test::Rounding;

const expd_model::StepsRecord& record()
{
    static const expd_model::StepsRecord s = expd_model::record_steps();
    return s;
}

struct Input {
    double x, tail;
};

// The main path with every value normal: x within +-700 and |tail| <= 1/16.
bool on_the_main_path(double x, double tail) { return std::fabs(x) <= 700.0 && std::fabs(tail) <= 0x1p-4; }

// The inputs of one mode, with the record's result for each.
struct ModeInputs {
    std::vector<Input> inputs;
    std::vector<double> recorded;
    std::size_t vectors = 0;  // the first ones are the vectors'
};

// x where k changes from 2^m - 1 to 2^m (m = 0 ... 9), a few ulps either side, both signs:
// there t crosses a binade, and only there do two roundings of x*log2e + 1/2 truncate to
// another k than one rounding.
std::vector<Input> where_k_changes()
{
    std::vector<Input> out;
    for (int m = 0; m <= 9; ++m)  // (m = 10 is x = 709.4, beyond the main path of every value normal)
        for (const double sign : {1.0, -1.0}) {
            double x = sign * (std::ldexp(1.0, m) - 0.5) / expd_detail::log2e;
            for (int i = 0; i < 24; ++i)
                x = std::nextafter(x, -sign * 1e300);
            for (int i = 0; i < 49; ++i, x = std::nextafter(x, sign * 1e300))
                out.push_back({x, 0.0});
        }
    return out;
}

const ModeInputs& inputs_of(const expd_test::RoundingMode& m)
{
    static std::vector<ModeInputs> all = [] {
        std::vector<ModeInputs> modes(4);
        for (const expd_test::Vector& v : expd_test::all_vectors())
            if (std::isfinite(v.x) && std::isfinite(v.tail) && on_the_main_path(v.x, v.tail))
                modes[static_cast<int>(v.mode)].inputs.push_back({v.x, v.tail});
        const std::vector<Input> k_changes = where_k_changes();
        for (ModeInputs& mi : modes) {
            mi.vectors = mi.inputs.size();
            mi.inputs.insert(mi.inputs.end(), k_changes.begin(), k_changes.end());
            const double tail_maxes[] = {0.0, 0x1p-30, 0x1p-10, 0x1p-4};
            for (double tail_max : tail_maxes)
                for (std::uint64_t i = 0; i < 3000; ++i) {
                    double x, tail;
                    if (i & 1)
                        expd_tool::draw_edge_sample(20261226, i, -700.0, 700.0, tail_max, x, tail);
                    else
                        expd_tool::draw_uniform_sample(20261226, i, -700.0, 700.0, tail_max, x, tail);
                    mi.inputs.push_back({x, tail});
                }
        }
        for (const expd_test::RoundingMode& rm : expd_test::rounding_modes) {
            ModeInputs& mi = modes[static_cast<int>(rm.mode)];
            for (const Input& in : mi.inputs)
                mi.recorded.push_back(expd_model::evaluate_record(record(), in.x, in.tail, expd_ref::to_mpfr(rm.mode)));
        }
        return modes;
    }();
    return all[static_cast<int>(m.mode)];
}

std::string where(const expd_test::RoundingMode& m, const Input& in)
{
    return std::string(m.name) + ", x=" + expd_test::hex(in.x) + " tail=" + expd_test::hex(in.tail);
}

TEST(StepsRecord, ComputesTheVectorsAndTheStepReference)
{
    for (const expd_test::RoundingMode& m : expd_test::rounding_modes) {
        const ModeInputs& mi = inputs_of(m);
        ASSERT_GT(mi.vectors, 1000u) << m.name << ": too few vectors on the main path";
        int misses = 0;
        std::size_t v = 0;
        for (const expd_test::Vector& vec : expd_test::all_vectors()) {
            if (vec.mode != m.mode || !std::isfinite(vec.x) || !std::isfinite(vec.tail) || !on_the_main_path(vec.x, vec.tail))
                continue;
            if (expd_test::bits(mi.recorded[v]) != expd_test::bits(vec.expected) && misses++ < 3)
                ADD_FAILURE() << where(m, mi.inputs[v]) << ": the record gives " << expd_test::hex(mi.recorded[v])
                              << ", the vector (line " << vec.line << ") " << expd_test::hex(vec.expected);
            ++v;
        }
        EXPECT_EQ(misses, 0) << m.name;
        misses = 0;
        for (std::size_t i = mi.vectors; i < mi.inputs.size(); i += 7) {
            const double reference = expd_ref::exp_steps(mi.inputs[i].x, mi.inputs[i].tail, m.mode).value;
            if (expd_test::bits(mi.recorded[i]) != expd_test::bits(reference) && misses++ < 3)
                ADD_FAILURE() << where(m, mi.inputs[i]) << ": the record gives " << expd_test::hex(mi.recorded[i])
                              << ", the step reference " << expd_test::hex(reference);
        }
        EXPECT_EQ(misses, 0) << m.name;
    }
    expd_ref::release_thread_caches();
}

// --- Whole versions -----------------------------------------------------------------------

// A version: n results for n inputs in the current rounding mode.
struct Version {
    std::string name;
    std::function<void(std::size_t n, const double* x, const double* tail, double* out)> call;  // empty: not run
    std::string why_not;
};
void PrintTo(const Version& v, std::ostream* os) { *os << v.name; }

Version one_at_a_time(const std::string& name, double (*f)(double, double))
{
    return {name, [f](std::size_t n, const double* x, const double* t, double* out) {
                for (std::size_t i = 0; i < n; ++i) {
                    volatile double vx = x[i], vt = t[i];
                    out[i] = f(vx, vt);
                }
            },
            ""};
}

double scalar_vocabulary_steps(double x, double tail)
{
    return expd_detail::exp_steps<expd_detail::ScalarLanes<expd_detail::target_truncation>>(x, tail);
}

std::vector<Version> versions()
{
    std::vector<Version> out{one_at_a_time("__exp__D", __exp__D),
                             one_at_a_time("the steps over this build's scalar vocabulary", scalar_vocabulary_steps)};
#if EXPD_TEST_INTERNALS
    if (expd_detail::exp_has_versions()) {
        out.push_back(one_at_a_time("portable version", expd_detail::exp_portable));
        if (expd_detail::exp_has_hardware_fma())
            out.push_back(one_at_a_time("FMA version", expd_detail::exp_hardware_fma));
        else
            out.push_back({"FMA version", {}, "this CPU has no FMA instructions"});
    } else {
        out.push_back({"portable and FMA versions", {}, "this build has a single version (__exp__D)"});
    }
#else
    out.push_back({"portable and FMA versions", {}, "the library's internals are reachable only in a static build"});
#endif
    for (const expd_test::LaneFunction& f : expd_test::vector_variants()) {
        if (!f.call) {
            out.push_back({f.name, {}, f.why_not});
            continue;
        }
        out.push_back({f.name, [f](std::size_t n, const double* x, const double* t, double* r) {
                           double lx[16], lt[16], lr[16];
                           for (std::size_t i = 0; i < n; i += static_cast<std::size_t>(f.lanes)) {
                               for (int j = 0; j < f.lanes; ++j) {
                                   const std::size_t k = i + static_cast<std::size_t>(j) < n ? i + j : i;
                                   lx[j] = x[k], lt[j] = t[k];
                               }
                               f.call(lx, lt, lr);
                               for (int j = 0; j < f.lanes && i + static_cast<std::size_t>(j) < n; ++j)
                                   r[i + j] = lr[j];
                           }
                       },
                       ""});
    }
    for (const expd_test::ArrayPath& p : expd_test::array_paths())
        out.push_back({p.name, p.call ? decltype(Version::call)(p.call) : decltype(Version::call)(), p.why_not});
    return out;
}

class EveryVersion : public ::testing::TestWithParam<Version> {};

TEST_P(EveryVersion, ComputesTheRecord)
{
    const Version& v = GetParam();
    if (!v.call)
        GTEST_SKIP() << v.name << ": " << v.why_not;
    for (const expd_test::RoundingMode& m : expd_test::rounding_modes) {
        const ModeInputs& mi = inputs_of(m);
        std::vector<double> x, t, r(mi.inputs.size());
        for (const Input& in : mi.inputs)
            x.push_back(in.x), t.push_back(in.tail);
        std::fesetround(m.fe);
        v.call(x.size(), x.data(), t.data(), r.data());
        std::fesetround(FE_TONEAREST);
        int misses = 0;
        for (std::size_t i = 0; i < r.size(); ++i)
            if (expd_test::bits(r[i]) != expd_test::bits(mi.recorded[i]) && misses++ < 3)
                ADD_FAILURE() << v.name << ", " << where(m, mi.inputs[i]) << ": " << expd_test::hex(r[i])
                              << ", the record " << expd_test::hex(mi.recorded[i]);
        EXPECT_EQ(misses, 0) << v.name << ", " << m.name << ": " << misses << " of " << r.size() << " differ";
    }
}

std::string version_name(const ::testing::TestParamInfo<Version>& info)
{
    std::string n = std::to_string(info.index) + "_" + info.param.name.substr(0, info.param.name.find(' '));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}
INSTANTIATE_TEST_SUITE_P(StepsRecord, EveryVersion, ::testing::ValuesIn(versions()), version_name);

// --- Fused steps, one at a time -------------------------------------------------------------

// The operands of each fused step where two roundings give another value than one, with
// the one rounding's value: up to `per_step` per step, from the inputs of the mode.
struct StepCases {
    std::vector<FusedStep> steps;
    std::vector<double> fused;
    std::vector<std::string> names;  // of the step, per fused entry of the record
    std::vector<int> found;          // per fused entry
};

StepCases step_cases(const expd_test::RoundingMode& m, int per_step)
{
    const expd_model::StepsRecord& s = record();
    const std::vector<int> ids = expd_model::fused_entries(s);
    StepCases out;
    out.found.assign(ids.size(), 0);
    const mpfr_rnd_t rnd = expd_ref::to_mpfr(m.mode);
    mpfr_t a, b, c, r;
    mpfr_inits2(53, a, b, c, r, static_cast<mpfr_ptr>(nullptr));
    for (std::size_t j = 0; j < ids.size(); ++j) {
        const Entry& e = s.entries[static_cast<std::size_t>(ids[j])];
        const bool forms_t = e.a == s.x;
        const FusedStep::Kind kind = forms_t ? FusedStep::truncated : e.op == Op::fused_sub ? FusedStep::r_low : FusedStep::fused;
        out.names.push_back("%" + std::to_string(ids[j]) + (forms_t ? " (t)" : kind == FusedStep::r_low ? " (r_low)" : " (Horner)"));
        if (kind == FusedStep::r_low && ids[j] != s.r_low)
            ADD_FAILURE() << "a fused_sub other than r_low: %" << ids[j];
    }
    std::vector<double> values;
    const ModeInputs& mi = inputs_of(m);
    const std::size_t k_changes = where_k_changes().size();
    for (const Input& in : mi.inputs) {
        expd_model::evaluate_record(s, in.x, in.tail, rnd, -1, &values);
        for (std::size_t j = 0; j < ids.size(); ++j) {
            if (out.found[j] >= per_step)
                continue;
            const Entry& e = s.entries[static_cast<std::size_t>(ids[j])];
            const double va = values[static_cast<std::size_t>(e.a)], vb = values[static_cast<std::size_t>(e.b)],
                         vc = values[static_cast<std::size_t>(e.c)];
            mpfr_set_d(a, va, MPFR_RNDN), mpfr_set_d(b, vb, MPFR_RNDN), mpfr_set_d(c, vc, MPFR_RNDN);
            if (e.op == Op::fused_sub)
                mpfr_neg(c, c, MPFR_RNDN);
            mpfr_fma(r, a, b, c, rnd);
            const double one = mpfr_get_d(r, MPFR_RNDN);
            mpfr_mul(r, a, b, rnd);
            mpfr_add(r, r, c, rnd);
            const double two = mpfr_get_d(r, MPFR_RNDN);
            const bool forms_t = e.a == s.x;
            // t: every operand set of the inputs where k changes (two roundings of x*log2e
            // +- 1/2 give the same k there too, see below); the others where they differ.
            const bool take = forms_t ? &in >= &mi.inputs[mi.vectors] && &in < &mi.inputs[mi.vectors] + k_changes
                                      : expd_test::bits(one) != expd_test::bits(two);
            if (!take)
                continue;
            const FusedStep::Kind kind = forms_t ? FusedStep::truncated : e.op == Op::fused_sub ? FusedStep::r_low : FusedStep::fused;
            out.steps.push_back({kind, va, vb, vc});
            out.fused.push_back(forms_t ? std::trunc(one) : one);
            ++out.found[j];
        }
    }
    mpfr_clears(a, b, c, r, static_cast<mpfr_ptr>(nullptr));
    return out;
}

using expd_model::Vocabulary;

class EveryVocabulary : public ::testing::TestWithParam<Vocabulary> {};

TEST_P(EveryVocabulary, RoundsEachFusedStepOnce)
{
    const Vocabulary& v = GetParam();
    if (!v.steps)
        GTEST_SKIP() << v.name << ": " << v.why_not;
    constexpr int per_step = 64;
    // The steps where two roundings can differ: each must have operands that show it, in
    // some mode.  (Upward and downward, a sum whose ulp is that of c rounds the same either
    // way, so only cancellation shows there; to nearest and toward zero show every step.)
    // The step that forms t has none on the main path: x*log2e and x*log2e +- 1/2 lie on the
    // same grid of doubles except where the sum crosses a binade of its own, at an integer,
    // and there both ways truncate alike.  Its operands where k changes are compared all
    // the same, since there a vocabulary's shortcut for t (the portable one's) decides.
    std::vector<StepCases> all;
    for (const expd_test::RoundingMode& m : expd_test::rounding_modes)
        all.push_back(step_cases(m, per_step));
    for (std::size_t j = 0; j < all[0].found.size(); ++j) {
        if (all[0].names[j].find("(t)") != std::string::npos)
            continue;
        int found = 0;
        for (const StepCases& c : all)
            found += c.found[j];
        EXPECT_GE(found, 16) << "too few operands where step " << all[0].names[j] << " rounded twice differs";
    }
    for (const expd_test::RoundingMode& m : expd_test::rounding_modes) {
        const StepCases& cases = all[static_cast<std::size_t>(m.mode)];
        std::vector<double> got(cases.steps.size());
        std::fesetround(m.fe);
        v.steps(cases.steps.data(), cases.steps.size(), got.data());
        std::fesetround(FE_TONEAREST);
        int misses = 0;
        for (std::size_t i = 0; i < got.size(); ++i)
            // k by value: a -0 k changes nothing (lanes_scalar.h), and the int32 conversion gives +0.
            if ((cases.steps[i].kind == FusedStep::truncated ? got[i] != cases.fused[i]
                                                             : expd_test::bits(got[i]) != expd_test::bits(cases.fused[i])) &&
                misses++ < 3) {
                const FusedStep& f = cases.steps[i];
                ADD_FAILURE() << v.name << ", " << m.name << ": "
                              << (f.kind == FusedStep::truncated ? "truncate(fused)" : f.kind == FusedStep::r_low ? "r_low" : "fused")
                              << "(" << expd_test::hex(f.a) << ", " << expd_test::hex(f.b) << ", " << expd_test::hex(f.c)
                              << ") gives " << expd_test::hex(got[i]) << ", rounded once " << expd_test::hex(cases.fused[i]);
            }
        EXPECT_EQ(misses, 0) << v.name << ", " << m.name << ": " << misses << " of " << got.size() << " steps differ";
    }
}

std::string vocabulary_name(const ::testing::TestParamInfo<Vocabulary>& info) { return info.param.tag; }
INSTANTIATE_TEST_SUITE_P(StepsRecord, EveryVocabulary, ::testing::ValuesIn(expd_model::vocabularies()), vocabulary_name);

}  // namespace
