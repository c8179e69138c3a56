// MPFR references for __exp__D: the kernel's steps in emulated binary64, and e^(x + tail).
//
// Nothing here uses the machine's floating-point arithmetic on the values it computes:
// every operation goes through MPFR at 53 bits with the binary64 exponent range and
// gradual underflow, so the reference does not share the compiler's code generation
// with the kernel it checks.  Doubles only cross the interface (exact conversions).
#pragma once

#include <cstdint>

#include <mpfr.h>

namespace expd_ref {

enum class Rounding { nearest, upward, downward, toward_zero };

// Ways a miscompiled kernel could evaluate the steps; used to find inputs that catch them.
enum class Evaluation {
    as_specified,  // the steps as written
    fused_step13,  // q = r - poly*s contracted into one fused multiply-add
    split_horner,  // each Horner fma split into a rounded multiply and a rounded add
};

struct StepResult {
    double value;
    bool main_path;    // went through the reduction and the final scaling
    std::int32_t k;    // reduction multiple (main path only)
};

// The kernel's algorithm, one correctly rounded binary64 operation per step.
StepResult exp_steps(double x, double tail, Rounding mode = Rounding::nearest,
                     Evaluation evaluation = Evaluation::as_specified);

// A real value held at high precision (160 bits), used to round or to measure any number
// of candidate binary64 results.
class ExactValue {
public:
    ExactValue();
    ~ExactValue();
    ExactValue(const ExactValue&) = delete;
    ExactValue& operator=(const ExactValue&) = delete;

    // Rounded to nearest binary64, subnormals included.
    double rounded() const;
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
