/* The known-answer vectors through __exp__D from C alone: bits, exception flags and errno
 * of every vector; the C driver also runs where the C library has no C++ runtime beside
 * it (musl).
 *
 * Bits, flags and errno: as the vectors file says (a NaN expected from a non-NaN x
 * accepts any NaN).  Its flags column holds the letters i z o u x (or -), with b for an
 * underflow raised only where tininess is detected before rounding: this target's rule
 * picks the set (as tests/support/fp_flags.h does for the C++ tests).  Flags raised
 * before a call must stay raised.  errno is the C library's: glibc's scalb sets ERANGE
 * where the errno column says so; the Windows runtime's _scalb only where that column
 * says so on overflow; musl's scalb never sets it, so there it must stay 0.
 *
 * Usage: c_vectors_check VECTORS_FILE          check, exit 1 on any miss
 *        c_vectors_check VECTORS_FILE PART     the same where the target can express PART
 *                                              (directed-modes, flags); else exit 77, saying why
 * Prints the first miss of each kind with its count. */
#include <errno.h>
#include <fenv.h>
#include <float.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "expd.h"

#if !defined(__wasm__) /* WebAssembly has no floating-point environment to access */
#pragma STDC FENV_ACCESS ON
#endif

/* Exception flags and directed rounding modes, where the target has them.  WebAssembly
 * has neither: its fenv.h defines FE_TONEAREST alone and FE_ALL_EXCEPT is 0.  There the
 * flags column is still parsed (into bits of this file's own) but never compared, and
 * the vectors in a directed mode are counted and not run; both are said in the output. */
#if defined(FE_INVALID) && defined(FE_DIVBYZERO) && defined(FE_OVERFLOW) && defined(FE_UNDERFLOW) && defined(FE_INEXACT)
#define TARGET_HAS_FLAGS 1
#define FLAG_INVALID FE_INVALID
#define FLAG_DIVBYZERO FE_DIVBYZERO
#define FLAG_OVERFLOW FE_OVERFLOW
#define FLAG_UNDERFLOW FE_UNDERFLOW
#define FLAG_INEXACT FE_INEXACT
#else
#define TARGET_HAS_FLAGS 0
#define FLAG_INVALID 1
#define FLAG_DIVBYZERO 2
#define FLAG_OVERFLOW 4
#define FLAG_UNDERFLOW 8
#define FLAG_INEXACT 16
#endif
#if defined(FE_UPWARD) && defined(FE_DOWNWARD) && defined(FE_TOWARDZERO)
#define TARGET_HAS_DIRECTED_MODES 1
#else
#define TARGET_HAS_DIRECTED_MODES 0
#endif

#define ALL_FLAGS (FLAG_INVALID | FLAG_DIVBYZERO | FLAG_OVERFLOW | FLAG_UNDERFLOW | FLAG_INEXACT)

#if defined(__powerpc__) && !defined(__powerpc64__)
/* glibc's 32-bit PowerPC fenv functions read the FPSCR with mffsl, which qemu-ppc's CPU
 * models reject: read and write the FPSCR directly (as tests/support/fenv_access.h does).
 * The FE_* values are the FPSCR's own bits; invalid is raised through VXSOFT. */
static uint32_t read_fpscr(void)
{
    double d;
    uint64_t b;
    __asm__ __volatile__("mffs %0" : "=f"(d));
    memcpy(&b, &d, sizeof b);
    return (uint32_t)b;
}
static void write_fpscr(uint32_t v)
{
    const uint64_t b = v;
    double d;
    memcpy(&d, &b, sizeof d);
    __asm__ __volatile__("mtfsf 0xff, %0" : : "f"(d));
}
#define PPC_FX 0x80000000u
#define PPC_VX_ALL 0x01F80700u
#define PPC_VX_SOFT 0x00000400u
static void reset_environment(void) { write_fpscr(0); }
static void set_rounding(int mode) { write_fpscr((read_fpscr() & ~3u) | (uint32_t)mode); }
static void clear_flags(void) { write_fpscr(read_fpscr() & ~(uint32_t)(ALL_FLAGS | PPC_VX_ALL | PPC_FX)); }
static int test_flags(void) { return (int)(read_fpscr() & ALL_FLAGS); }
static void raise_all_flags(void)
{
    write_fpscr(read_fpscr() | (uint32_t)(ALL_FLAGS & ~FLAG_INVALID) | PPC_VX_SOFT | PPC_FX);
}
#elif TARGET_HAS_FLAGS
static void reset_environment(void) { fesetenv(FE_DFL_ENV); }
static void set_rounding(int mode) { fesetround(mode); }
static void clear_flags(void) { feclearexcept(ALL_FLAGS); }
static int test_flags(void) { return fetestexcept(ALL_FLAGS); }
static void raise_all_flags(void) { feraiseexcept(ALL_FLAGS); }
#else
static void reset_environment(void) { fesetenv(FE_DFL_ENV); }
static void set_rounding(int mode) { (void)mode; } /* round-to-nearest is the only mode */
static void clear_flags(void) {}
static int test_flags(void) { return 0; }
static void raise_all_flags(void) {}
#endif

static uint64_t bits_of(double d)
{
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}

static double from_bits(uint64_t b)
{
    double d;
    memcpy(&d, &b, sizeof d);
    return d;
}

static int is_nan_bits(uint64_t b) { return (b & 0x7FFFFFFFFFFFFFFFu) > 0x7FF0000000000000u; }

/* The bits with which a NaN x comes back from a call (as tests/support/fp_bits.h says):
 * the 32-bit x86 ABI returns a double in an x87 register, and loading a signalling NaN
 * there quiets it (sign and payload kept).  Everywhere else the NaN comes back untouched. */
static uint64_t returned_nan(uint64_t nan_x)
{
#if defined(__i386__)
    return nan_x | 0x0008000000000000u;
#else
    return nan_x;
#endif
}

/* The flags a vector wants on this target (as tests/support/vector_check.cpp says).  The
 * vectors state them for IEEE 754-2008's NaN encoding, where a set top fraction bit marks
 * the quiet kind; MIPS's legacy encoding reverses the two kinds, and with them whether a
 * NaN operand raises invalid: the NaN the steps read (x when it is a NaN, else the tail
 * when x is within the range limits) raises it exactly when it signals on this target. */
static int target_flags(int flags, uint64_t x, uint64_t tail)
{
#if defined(__mips__) && !defined(__mips_nan2008)
    const double vx = from_bits(x);
    const int tail_read =
        !is_nan_bits(x) && vx >= from_bits(0xC0877AF8EBEAE354u) && vx <= from_bits(0x4086602B15B7ECF2u);
    if (is_nan_bits(x) || (is_nan_bits(tail) && tail_read)) {
        const uint64_t operand = is_nan_bits(x) ? x : tail;
        flags = (operand & 0x0008000000000000u) ? flags | FLAG_INVALID : flags & ~FLAG_INVALID;
    }
#else
    (void)x;
    (void)tail;
#endif
    return flags;
}

static int rounding_of(char mode)
{
    switch (mode) {
#if TARGET_HAS_DIRECTED_MODES
    case 'u': return FE_UPWARD;
    case 'd': return FE_DOWNWARD;
    case 'z': return FE_TOWARDZERO;
#endif
    default: return FE_TONEAREST;
    }
}

/* Flags as letters: i invalid, z divbyzero, o overflow, u underflow, x inexact. */
static void flag_letters(int flags, char* out)
{
    char* p = out;
    if (flags & FLAG_INVALID) *p++ = 'i';
    if (flags & FLAG_DIVBYZERO) *p++ = 'z';
    if (flags & FLAG_OVERFLOW) *p++ = 'o';
    if (flags & FLAG_UNDERFLOW) *p++ = 'u';
    if (flags & FLAG_INEXACT) *p++ = 'x';
    if (p == out) *p++ = '-';
    *p = 0;
}

/* When this target calls a result tiny (fp_flags.h has the same table): after rounding
 * on x86 (SSE), RISC-V and MIPS64, before rounding on Arm, Power and z/Architecture. */
#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(__riscv) || defined(__mips__)
static const int tiny_before_rounding = 0;
#elif defined(__aarch64__) || defined(__arm__) || defined(__powerpc__) || defined(__s390__)
static const int tiny_before_rounding = 1;
#elif !TARGET_HAS_FLAGS
static const int tiny_before_rounding = 0; /* no flags to compare */
#else
#error "the tininess rule of this target is not known (tests/support/fp_flags.h)"
#endif

/* The flags column as FE_* bits under this target's tininess rule; -1 if malformed.  The
 * letters must come in the canonical order i z o u|b x, each at most once, or be "-". */
static int parse_flags(const char* field)
{
    if (!strcmp(field, "-"))
        return 0;
    static const char order[] = "izoux";
    int flags = 0, last = -1;
    for (const char* c = field; *c; ++c) {
        const char letter = *c == 'b' ? 'u' : *c;
        const char* at = strchr(order, letter);
        if (!at || (int)(at - order) <= last)
            return -1;
        last = (int)(at - order);
        switch (*c) {
        case 'i': flags |= FLAG_INVALID; break;
        case 'z': flags |= FLAG_DIVBYZERO; break;
        case 'o': flags |= FLAG_OVERFLOW; break;
        case 'u': flags |= FLAG_UNDERFLOW; break;
        case 'b': flags |= tiny_before_rounding ? FLAG_UNDERFLOW : 0; break;
        case 'x': flags |= FLAG_INEXACT; break;
        }
    }
    return last < 0 ? -1 : flags;
}

struct Misses {
    long count;
    char first[512];
};

static void miss(struct Misses* m, const char* what, int line, uint64_t x, uint64_t tail, const char* detail)
{
    if (m->count++ == 0)
        snprintf(m->first, sizeof m->first, "%s: line %d: x=%a [%016" PRIx64 "] tail=%a [%016" PRIx64 "]: %s", what,
                 line, from_bits(x), x, from_bits(tail), tail, detail);
}

int main(int argc, char** argv)
{
    /* A program linked with -ffast-math starts with flush-to-zero on: results are stated
     * for the IEEE default environment. */
    reset_environment();
    const char* part = argc == 3 ? argv[2] : "";
    if ((argc != 2 && argc != 3) || (argc == 3 && strcmp(part, "directed-modes") && strcmp(part, "flags"))) {
        fprintf(stderr, "usage: %s VECTORS_FILE [directed-modes | flags]\n", argv[0]);
        return 2;
    }
    if (!strcmp(part, "directed-modes") && !TARGET_HAS_DIRECTED_MODES) {
        printf("skipped: the target has round-to-nearest only (its fenv.h defines no FE_UPWARD)\n");
        return 77;
    }
    if (!strcmp(part, "flags") && !TARGET_HAS_FLAGS) {
        printf("skipped: the target has no exception flags (its fenv.h defines no FE_INEXACT)\n");
        return 77;
    }
    FILE* in = fopen(argv[1], "r");
    if (!in) {
        fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    struct Misses bits = {0, ""}, flags = {0, ""}, kept = {0, ""}, err = {0, ""};
    long vectors = 0, not_run = 0;
    char text[256];
    for (int line = 1; fgets(text, sizeof text, in); ++line) {
        if (text[0] == '#' || text[0] == '\n')
            continue;
        uint64_t x, tail, expected;
        char mode, flag_field[16], errno_field[16], tag[64];
        if (sscanf(text, "%16" SCNx64 " %16" SCNx64 " %16" SCNx64 " %c %15s %15s %63s", &x, &tail, &expected, &mode,
                   flag_field, errno_field, tag) != 7) {
            fprintf(stderr, "%s:%d: malformed line\n", argv[1], line);
            return 2;
        }
        const int file_flags = parse_flags(flag_field);
        const int want_range_error = !strcmp(errno_field, "ERANGE");
        if (file_flags < 0 || (!want_range_error && strcmp(errno_field, "-")) || !strchr("nudz", mode)) {
            fprintf(stderr, "%s:%d: malformed flags, errno or mode\n", argv[1], line);
            return 2;
        }
        const int want_flags = target_flags(file_flags, x, tail);
        if (mode != 'n' && !TARGET_HAS_DIRECTED_MODES) {
            ++not_run;
            continue;
        }
        ++vectors;

        volatile double vx = from_bits(x), vt = from_bits(tail);
        set_rounding(rounding_of(mode));
        clear_flags();
        errno = 0;
        volatile double r = __exp__D(vx, vt);
        const int raised = test_flags();
        const int error = errno;
        raise_all_flags();
        volatile double again = __exp__D(vx, vt);
        const int still = test_flags();
        set_rounding(FE_TONEAREST);
        clear_flags();

        const uint64_t got = bits_of(r);
        char detail[160];
        const int nan_any = is_nan_bits(expected) && !is_nan_bits(x);
        if (nan_any ? !is_nan_bits(got) : got != (is_nan_bits(x) ? returned_nan(expected) : expected)) {
            snprintf(detail, sizeof detail, "got %a [%016" PRIx64 "] want %a [%016" PRIx64 "] (%c, %s)", from_bits(got),
                     got, from_bits(expected), expected, mode, tag);
            miss(&bits, "bits", line, x, tail, detail);
        }
        if (TARGET_HAS_FLAGS && raised != want_flags) {
            char letters[8], want[8];
            flag_letters(raised, letters);
            flag_letters(want_flags, want);
            snprintf(detail, sizeof detail, "flags %s, want %s (%c, %s)", letters, want, mode, tag);
            miss(&flags, "flags", line, x, tail, detail);
        }
#if defined(__GLIBC__)
        const int errno_ok = error == (want_range_error ? ERANGE : 0);
#elif defined(_WIN32)
        /* The Windows runtime's _scalb sets ERANGE where glibc's does on overflow only. */
        const int errno_ok = error == (want_range_error && (want_flags & FLAG_OVERFLOW) ? ERANGE : 0);
#else
        const int errno_ok = error == 0; /* musl's scalb never sets errno */
#endif
        if (!errno_ok) {
            snprintf(detail, sizeof detail, "errno %d, the vectors say %s (%c, %s)", error, errno_field, mode, tag);
            miss(&err, "errno", line, x, tail, detail);
        }
        if ((TARGET_HAS_FLAGS && still != ALL_FLAGS) || bits_of(again) != got) {
            snprintf(detail, sizeof detail, "with all flags raised before: flags %#x after, result %016" PRIx64,
                     (unsigned)still, bits_of(again));
            miss(&kept, "earlier flags", line, x, tail, detail);
        }
    }
    fclose(in);
    const struct Misses* all[] = {&bits, &flags, &kept, &err};
    long total = 0;
    for (int i = 0; i < 4; ++i)
        if (all[i]->count) {
            printf("%ld of %ld vectors miss; first %s\n", all[i]->count, vectors, all[i]->first);
            total += all[i]->count;
        }
    if (vectors < 1000) {
        printf("only %ld vectors read from %s\n", vectors, argv[1]);
        return 1;
    }
    if (not_run)
        printf("%ld vectors in a directed rounding mode not run: the target has round-to-nearest only\n", not_run);
    printf("%ld vectors: bits, %serrno %s\n", vectors, TARGET_HAS_FLAGS ? "flags and " : "",
           total ? "MISSED" : "as expected");
    if (!TARGET_HAS_FLAGS)
        printf("flags not checked: the target has no exception flags\n");
    return total ? 1 : 0;
}
