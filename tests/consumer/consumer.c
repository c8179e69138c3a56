/* Links against an installed expd and checks one known value, e^-745 = 2^-1074. */
#include <stdio.h>

#include <expd.h>

int main(void)
{
    const double y = __exp__D(-745.0, 0.0);
    if (y != 0x1p-1074) {
        fprintf(stderr, "__exp__D(-745, 0) = %a, want 0x1p-1074\n", y);
        return 1;
    }
    return 0;
}
