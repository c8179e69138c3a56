// The tests' access to the floating-point environment: <cfenv> where it works, and on
// 32-bit PowerPC direct FPSCR access.
//
// glibc's PowerPC fenv functions read the FPSCR with mffsl, which hardware before
// POWER9 executes as mffs but qemu-ppc (32-bit CPU models) rejects as illegal; the
// tests read and write the FPSCR with mffs/mtfsf instead.  Flag and mode values are
// the <cfenv> macros on every target.
#pragma once

#include <cfenv>

#include "support/fp_flags.h"

#if defined(__powerpc__) && !defined(__powerpc64__)
#include <bit>
#include <cstdint>
#endif

namespace expd_test {

// The exception flags, where the target has them.  WebAssembly has none (its fenv.h
// defines no FE_INEXACT and FE_ALL_EXCEPT is 0): there no flag is ever raised or read,
// and the tests of flags skip, saying so.
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW) && defined(FE_UNDERFLOW) && defined(FE_INEXACT)
inline constexpr bool target_has_flags = true;
constexpr int all_fp_flags = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INEXACT;
#else
inline constexpr bool target_has_flags = false;
constexpr int all_fp_flags = 0;
#endif

#if defined(__powerpc__) && !defined(__powerpc64__)

namespace ppc {
// FPSCR bits (glibc's FE_* values are the summary bits of the same register).
constexpr std::uint32_t fx = 0x80000000;
constexpr std::uint32_t vx_all = 0x01F80700;  // VXSNAN VXISI VXIDI VXZDZ VXIMZ VXVC VXSOFT VXSQRT VXCVI
constexpr std::uint32_t vx_soft = 0x00000400;
constexpr std::uint32_t rounding_bits = 0x3;

inline std::uint32_t read_fpscr()
{
    double d;
    __asm__ __volatile__("mffs %0" : "=f"(d));
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(d));
}

inline void write_fpscr(std::uint32_t v)
{
    const double d = std::bit_cast<double>(static_cast<std::uint64_t>(v));
    __asm__ __volatile__("mtfsf 0xff, %0" : : "f"(d));
}

// Individual FPSCR bits that make up each flag.
inline std::uint32_t bits_of(int flags)
{
    std::uint32_t b = static_cast<std::uint32_t>(flags) & (FE_OVERFLOW | FE_UNDERFLOW | FE_DIVBYZERO | FE_INEXACT);
    if (flags & FE_INVALID)
        b |= vx_all;
    return b;
}
}  // namespace ppc

inline void reset_fp_environment() { ppc::write_fpscr(0); }
inline int get_rounding() { return static_cast<int>(ppc::read_fpscr() & ppc::rounding_bits); }
inline void set_rounding(int mode)
{
    ppc::write_fpscr((ppc::read_fpscr() & ~ppc::rounding_bits) | static_cast<std::uint32_t>(mode));
}
inline int test_flags(int flags) { return static_cast<int>(ppc::read_fpscr()) & flags & all_fp_flags; }
inline void clear_flags(int flags) { ppc::write_fpscr(ppc::read_fpscr() & ~ppc::bits_of(flags) & ~ppc::fx); }
inline void raise_flags(int flags)
{
    std::uint32_t b = static_cast<std::uint32_t>(flags) & (FE_OVERFLOW | FE_UNDERFLOW | FE_DIVBYZERO | FE_INEXACT);
    if (flags & FE_INVALID)
        b |= ppc::vx_soft;
    ppc::write_fpscr(ppc::read_fpscr() | b | ppc::fx);
}

#elif !defined(FE_INEXACT)

// Round-to-nearest only, no flags: nothing to set, clear or read.
inline void reset_fp_environment() { std::fesetenv(FE_DFL_ENV); }
inline int get_rounding() { return FE_TONEAREST; }
inline void set_rounding(int) {}
inline int test_flags(int) { return 0; }
inline void clear_flags(int) {}
inline void raise_flags(int) {}

#else

inline void reset_fp_environment() { std::fesetenv(FE_DFL_ENV); }
inline int get_rounding() { return std::fegetround(); }
inline void set_rounding(int mode) { std::fesetround(mode); }
inline int test_flags(int flags) { return std::fetestexcept(flags); }
inline void clear_flags(int flags) { std::feclearexcept(flags); }
inline void raise_flags(int flags) { std::feraiseexcept(flags); }

#endif

// The <cfenv> flags as the target-independent bits of fp_flags.h, and back.
#if !defined(FE_INEXACT)
inline unsigned flag_bits(int) { return 0; }
inline int fe_flags(unsigned) { return 0; }
#else
inline unsigned flag_bits(int fe)
{
    return (fe & FE_INVALID ? flag::invalid : 0u) | (fe & FE_DIVBYZERO ? flag::divbyzero : 0u) |
           (fe & FE_OVERFLOW ? flag::overflow : 0u) | (fe & FE_UNDERFLOW ? flag::underflow : 0u) |
           (fe & FE_INEXACT ? flag::inexact : 0u);
}
inline int fe_flags(unsigned bits)
{
    return (bits & flag::invalid ? FE_INVALID : 0) | (bits & flag::divbyzero ? FE_DIVBYZERO : 0) |
           (bits & flag::overflow ? FE_OVERFLOW : 0) | (bits & flag::underflow ? FE_UNDERFLOW : 0) |
           (bits & flag::inexact ? FE_INEXACT : 0);
}
#endif
// The flags raised so far, as fp_flags.h bits.
inline unsigned raised_flags() { return flag_bits(test_flags(all_fp_flags)); }

// glibc's scalb sets errno to ERANGE when it scales a finite nonzero value to an infinity
// or to zero (the vectors' errno column); other C libraries are not held to it.
#if defined(__GLIBC__)
inline constexpr bool scalb_sets_errno = true;
#else
inline constexpr bool scalb_sets_errno = false;
#endif

}  // namespace expd_test
