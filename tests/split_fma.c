/* fma with the product rounded before the sum: two roundings where the steps want one.
 * Linked ahead of the C library into a copy of the kernel whose fused steps call fma, it
 * must make the vectors miss. */
double fma(double a, double b, double c)
{
    volatile double product = a * b; /* rounded on its own */
    return product + c;
}
