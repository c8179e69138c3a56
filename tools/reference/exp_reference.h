// MPFR references for __exp__D: the kernel's steps in emulated binary64, and e^(x + tail).
//
// Nothing here uses the machine's floating-point arithmetic on the values it computes:
// every operation goes through MPFR at 53 bits with the binary64 exponent range and
// gradual underflow, so the reference does not share the compiler's code generation
// with the kernel it checks.  Doubles only cross the interface (exact conversions).  The
// exception flags of each operation are derived from MPFR's exact results and ternary
// values as IEEE 754 defines them, never read from the machine's floating-point environment.
#pragma once

#include <cstdint>
#include <optional>

#include <mpfr.h>

#include "support/fp_flags.h"
#include "support/rounding_modes.h"

namespace expd_ref {

using expd_test::Rounding;
using expd_test::Tininess;
namespace flag = expd_test::flag;

// MPFR's rounding mode for one of the four IEEE directions.
mpfr_rnd_t to_mpfr(Rounding mode);

// The reference's own transcription of the kernel's ten constants, in the kernel's order
// (bit patterns).  It is deliberately not shared with src/: the reference is the oracle,
// so a typo in the kernel's table must show up as a difference, not be copied.
struct ReferenceConstant {
    const char* name;
    std::uint64_t bits;
};
inline constexpr ReferenceConstant reference_constants[] = {
    {"exp_overflow_limit", 0x4086602B15B7ECF2}, {"exp_underflow_limit", 0xC0877AF8EBEAE354},
    {"log2e", 0x3FF71547652B82FE},              {"ln2_head", 0x3FE62E42FEE00000},
    {"ln2_tail", 0x3DEA39EF35793C76},           {"exp_coef1", 0x3FC555555555553E},
    {"exp_coef2", 0xBF66C16C16BEBD93},          {"exp_coef3", 0x3F11566AAF25DE2C},
    {"exp_coef4", 0xBEBBBD41C5D26BF1},          {"exp_coef5", 0x3E66376972BEA4D0},
};
inline constexpr int constant_count = 10;

// The fused multiply-adds of the steps, by the quantity each forms; the four Horner steps
// by the coefficient each adds (horner_coef4 is the innermost, s*exp_coef5 + exp_coef4).
enum class FusedStep { t, r_low, horner_coef4, horner_coef3, horner_coef2, horner_coef1 };
inline constexpr int fused_step_count = 6;
// The roundings of a product or quotient whose value feeds a further operation.  The
// product k*ln2_head is missing: it is exact, so nothing changes if it is not rounded.
//   s      r*r, used by the Horner steps and by poly*s
//   poly_s poly*s, subtracted from r (kept exact: q as one fused multiply-add)
//   r_q    r*q, divided by 2 - q
//   w      the quotient, subtracted from r_low
enum class RoundedStep { s, poly_s, r_q, w };
inline constexpr int rounded_step_count = 4;

// Ways a faulty kernel could evaluate the steps; used to find inputs that catch them.
struct Variant {
    int flipped_constant = -1;             // index in reference_constants: last bit flipped
    std::optional<FusedStep> split;        // that fma as a rounded product and a rounded sum
    std::optional<RoundedStep> unrounded;  // that quantity carried exactly into its next operation
};

struct StepResult {
    double value;
    bool main_path;   // went through the reduction and the final scaling
    std::int32_t k;   // reduction multiple (main path only)
    // IEEE flags the steps raise (expd_test::flag bits), for each rule of tininess.
    unsigned flags_after_rounding, flags_before_rounding;
    // errno = ERANGE from glibc's scalb: a finite nonzero value scaled to +-inf or to 0.
    bool range_error;

    unsigned flags(Tininess rule) const
    {
        return rule == Tininess::after_rounding ? flags_after_rounding : flags_before_rounding;
    }
};

// The kernel's algorithm, one correctly rounded binary64 operation per step, with the
// flags each operation raises as IEEE 754 defines them (computed from MPFR's exact
// results and ternary values, not read from the machine's floating-point environment).
StepResult exp_steps(double x, double tail, Rounding mode = Rounding::nearest, const Variant& variant = {});

// A real value held at high precision (160 bits), used to round or to measure any number
// of candidate binary64 results.
class ExactValue {
public:
    ExactValue();
    ~ExactValue();
    ExactValue(const ExactValue&) = delete;
    ExactValue& operator=(const ExactValue&) = delete;

    // Rounded to binary64 in mode rnd (to nearest by default), subnormals included: MPFR
    // rounds to 53 bits, then mpfr_subnormalize rounds once more to the subnormal spacing,
    // correcting for the first rounding through its ternary value.
    double rounded(mpfr_rnd_t rnd = MPFR_RNDN) const;
    // |got - exact| in units of the last place of rounded() (the subnormal ulp for
    // subnormal results); +inf counts as 2^1024, a NaN as an infinite error.
    double ulp_error(double got) const;

protected:
    mpfr_t value_;
};

// e^(x + tail) with the sum x + tail formed exactly.
class ExactExp : public ExactValue {
public:
    ExactExp(double x, double tail);
};

// x^y, for x > 0.
class ExactPow : public ExactValue {
public:
    ExactPow(double x, double y);
};

// e^(x + tail) with the sum formed exactly (at high precision), rounded to nearest binary64,
// subnormals included.
double exp_correctly_rounded(double x, double tail);

// |got - e^(x + tail)| in units of the last place of the correctly rounded result (the
// subnormal ulp for subnormal results).  +inf counts as 2^1024 so that a result that
// overflows where the exact value is just below it gets a finite error.
double ulp_error(double got, double x, double tail);

// MPFR keeps per-thread caches (constants of its exp); a thread that used the functions
// above calls this before it ends so that nothing is left allocated.
void release_thread_caches();

}  // namespace expd_ref
