/* An example caller of __exp__D: x^y = e^(y ln x) with y ln x carried as head + tail. */
#ifndef EXPD_EXAMPLE_POWER_H
#define EXPD_EXAMPLE_POWER_H

#ifdef __cplusplus
extern "C" {
#endif

/* x^y for finite x > 0 and finite y; NaN otherwise (a sketch, not a full pow). */
double example_pow(double x, double y);

#ifdef __cplusplus
}
#endif

#endif
