#include "error_stats.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace expd_tool {

std::size_t ErrorHistogram::bin_of(double ulps)
{
    if (!(ulps <= 1.0))  // NaN errors count as the worst
        return bin_count - 1;
    if (ulps <= 0.5)
        return 0;
    // (0.5, 0.6] -> 1 ... (0.9, 1] -> 5; compare against the decimal bounds as doubles
    static constexpr double upper[] = {0.6, 0.7, 0.8, 0.9, 1.0};
    std::size_t b = 1;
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
    if (e > ulps || (std::isnan(e) && !std::isnan(ulps))) {
        ulps = e;
        x = at_x;
        tail = at_tail;
    }
}

void ErrorSummary::add(double e, double x, double tail)
{
    ++n;
    sum += e;
    worst.consider(e, x, tail);
}

void ErrorSummary::merge(const ErrorSummary& other)
{
    n += other.n;
    sum += other.sum;
    worst.merge(other.worst);
}

double TailClasses::bound(std::size_t c)
{
    static constexpr double bounds[class_count] = {
        0.0, 0x1p-30, 0x1p-10, 0x1p-5, 0x1p-4, 0.1, 0.5, std::numeric_limits<double>::infinity()};
    return bounds[c];
}

std::string TailClasses::label(std::size_t c)
{
    static const char* const labels[class_count] = {"tail = 0",      "|tail| <= 2^-30", "|tail| <= 2^-10",
                                                    "|tail| <= 1/32", "|tail| <= 1/16",  "|tail| <= 0.1",
                                                    "|tail| <= 0.5",  "any tail"};
    return labels[c];
}

void TailClasses::add(double x, double tail, double kernel_ulps, double libm_ulps)
{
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
