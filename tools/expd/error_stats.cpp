/*
 * Gathers ulp errors in accumulators that can be filled separately and then merged: a histogram,
 * and for each tail class a summary per function. TailClasses::add feeds ErrorSummary::add, which
 * feeds Worst::consider, and the merges take the same path. A NaN error ranks above every number.
 * Nothing here locks, so threads need an object each until the merge.
 */
#include "error_stats.h"

#include <cmath>
#include <limits>

#include "formatting.h"

namespace expd_tool {

std::size_t ErrorHistogram::bin_of(double ulps)
{
    // Negated because comparisons with NaN are false: a plain `ulps > 1.0` would let NaN fall
    // through to bin 1.
    if (!(ulps <= 1.0))  // NaN errors count as the worst
        return bin_count - 1;
    if (ulps <= 0.5)
        return 0;
    // (0.5, 0.6] -> 1 ... (0.9, 1] -> 5; compare against the decimal bounds as doubles
    static constexpr double upper[] = {0.6, 0.7, 0.8, 0.9, 1.0};
    std::size_t b = 1;
    // Stops by b = 5, since ulps is at most 1 here. For 0.75 it passes 0.6 and 0.7 and stops at
    // 0.8, so b = 3.
    while (ulps > upper[b - 1])
        ++b;
    return b;
}

std::string ErrorHistogram::bin_label(std::size_t bin)
{
    static const char* const labels[bin_count] = {"[0, 0.5]",   "(0.5, 0.6]", "(0.6, 0.7]", "(0.7, 0.8]",
                                                  "(0.8, 0.9]", "(0.9, 1]",   "> 1"};
    return labels[bin];
}

void ErrorHistogram::add(double ulps, bool correctly_rounded)
{
    ++bins_[bin_of(ulps)];
    ++total_;
    correctly_rounded_ += correctly_rounded ? 1 : 0;
}

void ErrorHistogram::merge(const ErrorHistogram& other)
{
    for (std::size_t b = 0; b < bin_count; ++b)
        bins_[b] += other.bins_[b];
    total_ += other.total_;
    correctly_rounded_ += other.correctly_rounded_;
}

void Worst::consider(double e, double at_x, double at_tail)
{
    // Once ulps is NaN both tests fail, so the first NaN stays. Equal errors keep the earlier
    // input, and the initial -1 lets a first error of 0 in.
    if (e > ulps || (std::isnan(e) && !std::isnan(ulps))) {
        ulps = e;
        x = at_x;
        tail = at_tail;
    }
}

void ErrorSummary::add(double e, double x, double tail)
{
    ++n;
    // A single NaN error makes the sum, and so the mean, NaN.
    sum += e;
    worst.consider(e, x, tail);
}

void ErrorSummary::merge(const ErrorSummary& other)
{
    n += other.n;
    sum += other.sum;
    worst.merge(other.worst);
}

namespace {

constexpr double unproved_bounds[] = {0.1, 0.5, std::numeric_limits<double>::infinity()};
// Ties the count in the header to this array: a bound added here alone does not compile.
static_assert(TailClasses::class_count == TailClasses::proved_count + std::size(unproved_bounds));

// largest_within_one_ulp relies on this order, as it takes the last bound it reaches for the
// largest.
constexpr bool bounds_ascend()
{
    for (std::size_t c = 1; c < TailClasses::proved_count; ++c)
        if (!(expd_detail::exp_error_bounds[c - 1].tail_max < expd_detail::exp_error_bounds[c].tail_max))
            return false;
    return expd_detail::exp_error_bounds[TailClasses::proved_count - 1].tail_max < unproved_bounds[0];
}
static_assert(bounds_ascend(), "the tail classes of the error bounds must ascend and stay below 0.1");

}  // namespace

double TailClasses::bound(std::size_t c)
{
    return c < proved_count ? expd_detail::exp_error_bounds[c].tail_max : unproved_bounds[c - proved_count];
}

double TailClasses::proved(std::size_t c, Rounding mode)
{
    return c < proved_count ? stated_bound(expd_detail::exp_error_bounds[c], mode)
                            : std::numeric_limits<double>::quiet_NaN();
}

double TailClasses::largest_within_one_ulp(Rounding mode)
{
    double largest = std::numeric_limits<double>::quiet_NaN();
    // Ends at the first class above 1 ulp, even if a later one were within it.
    for (std::size_t c = 0; c < proved_count && proved(c, mode) <= 1.0; ++c)
        largest = bound(c);
    return largest;
}

std::string ulps_text(double ulps)
{
    if (std::isnan(ulps) || std::isinf(ulps))
        return std::isnan(ulps) ? "nan" : ulps > 0 ? "inf" : "-inf";
    // From 99999.99995 on, %.4f would round up to 100000.0000, which is 11 characters.
    return printed(std::fabs(ulps) < 99999.99995 ? "%.4f" : "%.3e", ulps);
}

std::string tail_bound_text(double bound)
{
    if (bound == 0)
        return "0";
    // A dyadic bound n/2^d with a small numerator: 2^-d for n = 1 and d > 8, else n/2^d.
    for (int d = 0; d <= 62; ++d) {
        // Scaling by a power of two is exact, so the first whole n gives lowest terms: 0.01171875
        // becomes 3 at d = 8, hence 3/256. For 0.1, n is far above 1024 once whole, so %g prints
        // it.
        const double n = std::ldexp(bound, d);
        if (n == std::floor(n) && n < 1024) {
            if (n == 1 && d > 8)
                return printed("2^-%d", d);
            if (d == 0)
                return printed("%.0f", n);
            return printed("%.0f/%.0f", n, std::ldexp(1.0, d));
        }
    }
    return printed("%g", bound);
}

std::string TailClasses::label(std::size_t c)
{
    const double b = bound(c);
    if (b == 0)
        return "tail = 0";
    if (std::isinf(b))
        return "any tail";
    return "|tail| <= " + tail_bound_text(b);
}

void TailClasses::add(double x, double tail, double kernel_ulps, double libm_ulps)
{
    // A tail of 0.3 counts in the 0.5 class and the last one only; a NaN tail counts in none.
    const double magnitude = std::fabs(tail);
    for (std::size_t c = 0; c < class_count; ++c) {
        if (magnitude <= bound(c)) {
            kernel_[c].add(kernel_ulps, x, tail);
            libm_[c].add(libm_ulps, x, tail);
        }
    }
}

void TailClasses::merge(const TailClasses& other)
{
    for (std::size_t c = 0; c < class_count; ++c) {
        kernel_[c].merge(other.kernel_[c]);
        libm_[c].merge(other.libm_[c]);
    }
}

}  // namespace expd_tool
