// Error statistics of an accuracy sweep: the histogram, the tail classes, the worst input.
// Plain arithmetic on ulp errors, kept apart from sampling so that it can be tested on a
// fixed set of errors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "exp_error_bounds.h"
#include "rounding.h"

namespace expd_tool {

// Bins [0, 0.5], (0.5, 0.6], (0.6, 0.7], (0.7, 0.8], (0.8, 0.9], (0.9, 1], (1, inf].
class ErrorHistogram {
public:
    static constexpr std::size_t bin_count = 7;

    void add(double ulps, bool correctly_rounded);
    void merge(const ErrorHistogram& other);

    std::uint64_t count(std::size_t bin) const { return bins_[bin]; }
    std::uint64_t total() const { return total_; }
    std::uint64_t correctly_rounded() const { return correctly_rounded_; }
    static std::size_t bin_of(double ulps);
    static std::string bin_label(std::size_t bin);

private:
    std::array<std::uint64_t, bin_count> bins_{};
    std::uint64_t total_ = 0;
    std::uint64_t correctly_rounded_ = 0;
};

// The largest error seen and the input that gave it.
struct Worst {
    double ulps = -1, x = 0, tail = 0;
    void consider(double e, double at_x, double at_tail);
    void merge(const Worst& other) { consider(other.ulps, other.x, other.tail); }
    bool seen() const { return ulps >= 0; }
};

// Max and mean of a set of errors.
struct ErrorSummary {
    std::uint64_t n = 0;
    double sum = 0;
    Worst worst;
    void add(double e, double x, double tail);
    void merge(const ErrorSummary& other);
    double mean() const { return n ? sum / static_cast<double>(n) : 0.0; }
};

// Cumulative classes by |tail|: the classes of the stated error bounds
// (src/exp_error_bounds.h), then 0.1, 0.5 and any tail, which have no bound.  A sample
// counts in every class whose bound it meets, so that each row answers "how bad can it
// get for tails up to this size".
class TailClasses {
public:
    static constexpr std::size_t proved_count = std::size(expd_detail::exp_error_bounds);
    static constexpr std::size_t class_count = proved_count + 3;
    static double bound(std::size_t c);   // +inf for the last ("any") class
    // The stated bound in ulps for results computed in `mode`; NaN where there is none.
    static double proved(std::size_t c, Rounding mode = Rounding::nearest);
    static std::string label(std::size_t c);
    // The largest tail_max whose stated bound is at most 1 ulp, this class and all
    // smaller ones included; NaN if not even tail = 0 has one.
    static double largest_within_one_ulp(Rounding mode = Rounding::nearest);

    // errors of __exp__D(x, tail) and of the platform's exp(x + tail)
    void add(double x, double tail, double kernel_ulps, double libm_ulps);
    void merge(const TailClasses& other);

    const ErrorSummary& kernel(std::size_t c) const { return kernel_[c]; }
    const ErrorSummary& libm(std::size_t c) const { return libm_[c]; }

private:
    std::array<ErrorSummary, class_count> kernel_{}, libm_{};
};

// An error in ulps in at most 10 characters: "0.9612", "12345.6789", "3.142e+300", "inf",
// "nan", so that a huge error (a huge tail, an overflowed result) keeps a table's columns.
std::string ulps_text(double ulps);

// "0", "2^-30", "3/256", "1/32", "0.1": a tail bound as the report writes it.
std::string tail_bound_text(double bound);

}  // namespace expd_tool
