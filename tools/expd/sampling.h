// Inputs for accuracy measurements of __exp__D: a uniform sweep of the range, and edge
// samples where the reduced argument r = x + tail - k*ln2 is largest.
//
// Header-only and free of the tool's other pieces, so that the accuracy test draws the
// same inputs.  Sample i depends only on (seed, i), never on the thread that draws it.
//
// Why the edges: the rational approximation's error and the rounding errors of its
// evaluation grow with |r|.  The reduction gives |x - k*ln2| <= ln2/2 and the tail adds
// to it, so |r| peaks near ln2/2 + |tail| where x - k*ln2 is near +-ln2/2 and the tail is
// near +-tail_max with the same sign.  A uniform sweep puts a few thousand samples in that
// zone per million; edge samples put all of theirs there.  Where the window is narrower
// (2^-20 rather than 2^-10) inputs above 1 ulp for |tail| <= 1/32 come about twice as
// often (measured: 3.5 in 10^4 edge samples, 2.5 in 10^5 above 1.05 ulp).  The negative edge, where e^r
// lies below 1/sqrt(2), gives the largest errors (measured), so it gets three edge samples
// in four.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace expd_tool {

// Counter-based generator: stream (seed, index) -> independent 64-bit words.
class SampleRng {
public:
    SampleRng(std::uint64_t seed, std::uint64_t index) : state_(mix(seed ^ mix(index + 0x9E3779B97F4A7C15u))) {}
    std::uint64_t next() { return mix(state_ += 0x9E3779B97F4A7C15u); }
    double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }  // [0, 1)
    std::uint64_t below(std::uint64_t n) { return n ? next() % n : 0; }

private:
    static std::uint64_t mix(std::uint64_t z)
    {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
    std::uint64_t state_;
};

// A magnitude log-uniform in [lo, hi] (0 <= lo <= hi): uniform over the bit patterns between them.
inline double log_uniform(SampleRng& rng, double lo, double hi)
{
    const std::uint64_t a = std::bit_cast<std::uint64_t>(lo), b = std::bit_cast<std::uint64_t>(hi);
    return std::bit_cast<double>(a + rng.below(b - a + 1));
}

// Uniform sweep of x in [lo, hi] (finite, hi - lo finite): half uniform in value, half
// log-uniform in magnitude (reaching tiny x); one tail in eight zero, the rest log-uniform
// in magnitude up to tail_max, either sign.
inline void draw_uniform_sample(std::uint64_t seed, std::uint64_t i, double lo, double hi, double tail_max, double& x,
                                double& tail)
{
    SampleRng rng(seed, i);
    x = lo + (hi - lo) * rng.unit();
    if (rng.next() & 1) {
        const double top = std::max(std::fabs(lo), std::fabs(hi));
        const double m = log_uniform(rng, std::min(0x1p-60, top), top);
        const double candidate = rng.next() & 1 ? -m : m;
        if (candidate >= lo && candidate <= hi)
            x = candidate;
    }
    x = std::clamp(x, lo, hi);
    if (tail_max == 0 || rng.below(8) == 0) {
        tail = 0.0;
    } else {
        const double t = log_uniform(rng, std::min(0x1p-60, tail_max), tail_max);
        tail = rng.next() & 1 ? -t : t;
    }
}

// Edge sample for the tail class |tail| <= tail_max, where the reduced argument is largest:
// x = k*ln2 + u with u within 2^-20 of +-ln2/2 (three times in four on the negative side),
// k uniform among the multiples whose edges lie in [lo, hi] and the kernel's range, and
// the tail within tail_max*2^-20 of +-tail_max with the sign of u.  Where that x falls
// outside [lo, hi] (a narrow range, or the outer edges of a range such as -1:1), x is put
// within 2^-20 of a boundary (j + 1/2)*ln2 of the reduction inside [lo, hi], on either
// side of it; where the range holds no boundary (it lies inside one step of k), within a
// 2^-20 fraction of its width from the end where |x - k*ln2| is largest.  Only a range
// outside the kernel's main path falls back to the uniform sweep's sample.  Returns
// whether it is an edge sample.
inline bool draw_edge_sample(std::uint64_t seed, std::uint64_t i, double lo, double hi, double tail_max, double& x,
                             double& tail)
{
    constexpr double ln2 = 0x1.62e42fefa39efp-1, half_ln2 = 0x1.62e42fefa39efp-2, log2e = 0x1.71547652b82fep+0;
    constexpr double k_min = -1084, k_max = 1033;  // the multiples the kernel's range limits allow
    SampleRng rng(seed ^ 0xED6E5A3D1E5u, i);
    // The first try draws k, u and t in the uniform-edge order; the fallbacks below draw
    // only after it fails, so a wide range's edge samples do not depend on them.
    const double k_lo = std::max(k_min, std::ceil(lo * log2e)), k_hi = std::min(k_max, std::floor(hi * log2e));
    const bool some_k = k_lo <= k_hi;
    const double k = some_k ? k_lo + static_cast<double>(rng.below(static_cast<std::uint64_t>(k_hi - k_lo) + 1)) : 0;
    const bool negative = rng.below(4) != 0;
    const double u = half_ln2 - 0x1p-20 * rng.unit();
    const double t = tail_max * (1 - 0x1p-20 * rng.unit());
    const auto edge_at = [&](double candidate, bool below_half) {
        x = candidate;
        tail = below_half ? -t : t;
        return x >= lo && x <= hi;
    };
    if (some_k && edge_at(k * ln2 + (negative ? -u : u), negative))
        return true;
    // Boundary j lies between the reduction steps k = j (x just below it, u near +ln2/2)
    // and k = j + 1 (x just above it, u near -ln2/2).
    const double j_lo = std::max(k_min, std::ceil(lo * log2e - 0.5)),
                 j_hi = std::min(k_max - 1, std::floor(hi * log2e - 0.5));
    if (j_lo <= j_hi) {
        const double j = j_lo + static_cast<double>(rng.below(static_cast<std::uint64_t>(j_hi - j_lo) + 1));
        if (edge_at(negative ? (j + 1) * ln2 - u : j * ln2 + u, negative) ||
            edge_at(negative ? j * ln2 + u : (j + 1) * ln2 - u, !negative))
            return true;
    } else {
        const double k_mid = std::nearbyint(0.5 * (lo + hi) * log2e);
        if (k_mid >= k_min && k_mid <= k_max) {
            const double r_lo = lo - k_mid * ln2, r_hi = hi - k_mid * ln2;
            const double inward = (hi - lo) * 0x1p-20 * rng.unit();
            const bool at_lo = std::fabs(r_lo) > std::fabs(r_hi);
            if (edge_at(at_lo ? lo + inward : hi - inward, (at_lo ? r_lo : r_hi) < 0))
                return true;
        }
    }
    draw_uniform_sample(seed, i, lo, hi, tail_max, x, tail);
    return false;
}

}  // namespace expd_tool
