/* expd-samples: e^(x + tail) for a handful of inputs, printed as hex, decimal and bits. */
#include <inttypes.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "expd.h"

static uint64_t bits_of(double d)
{
    /* memcpy copies the representation unchanged; reading the double through a uint64_t pointer
       would break C's aliasing rules. */
    uint64_t b;
    memcpy(&b, &d, sizeof b);
    return b;
}

int main(void)
{
    static const struct {
        double x, tail;
        const char *note;
    } samples[] = {
        {1.0, 0.0, "e, one ulp above the nearest double"},
        {0.0, 0.0, "exactly 1"},
        {-1.0, 0.0, "1/e"},
        {0x1.62e42fefa39efp-1, 0x1.abc9e3b39803fp-56, "ln2 as head + tail: 2"},
        {10.0, 1e-15, "a tail below the ulp of x still counts"},
        {709.782712893384, 0.0, "near the largest finite result"},
        {-745.0, 0.0, "the smallest subnormal"},
        {800.0, -200.0, "x alone decides the range: +inf"},
        {-INFINITY, 0.0, "+0"},
        {NAN, 0.0, "NaN comes back unchanged"},
    };
    /* The widths match the rows below: for the bits, 18 plus one space equals 16 hex digits plus
       three spaces. */
    printf("%-24s %-24s %-24s %-24s %-18s %s\n", "x", "tail", "e^(x+tail)", "decimal", "bits", "");
    for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i) {
        const double y = __exp__D(samples[i].x, samples[i].tail);
        /* %a shows the double exactly, and 17 significant digits are enough to recover it; the
           bits are padded with zeros, so 1.0 prints 3ff0000000000000. */
        printf("%-24a %-24a %-24a %-24.17g %016" PRIx64 "   %s\n", samples[i].x, samples[i].tail, y, y, bits_of(y),
               samples[i].note);
    }
    return 0;
}
