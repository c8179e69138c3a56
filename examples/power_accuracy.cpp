// Accuracy of the power example against MPFR, beside the naive exp(y * log(x)).
//   power_accuracy [--samples N] [--seed S]
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "count_option.h"
#include "formatting.h"
#include "power.h"
#include "power_sampling.h"
#include "reference/exp_reference.h"

// Exit status: 0 for a full report or a help request, 1 when the report cannot be written, 2 for a
// bad command line.
int main(int argc, char** argv)
{
    std::fesetenv(FE_DFL_ENV);  // no flush-to-zero inherited from a -ffast-math link
    CLI::App app{"Accuracy of x^y = __exp__D(y ln x as head + tail) against MPFR"};
    std::uint64_t samples = 1000000, seed = 1;
    // The integers as expd reads them: exact, in range, never wrapped or saturated.
    app.add_option("--samples", samples, "Number of random (x, y), 1 to 2^40 (1e6 is accepted)")
        ->capture_default_str()
        ->transform(expd_tool::count_validator("--samples", 1, std::uint64_t{1} << 40, expd_tool::IntegerSyntax::exact_decimal));
    app.add_option("--seed", seed, "Seed of the generator, 0 to 2^64-1")
        ->capture_default_str()
        ->transform(expd_tool::count_validator("--seed", 0, UINT64_MAX));
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help, with exit code 0; app.exit prints the help text then. Real
        // errors go on to the single stderr line and status 2.
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::fprintf(stderr, "power_accuracy: %s\n", expd_tool::message_line(e.what()).c_str());
        return 2;
    }

    // The engine's sequence is fixed by the C++ standard, but the distributions drawn from it are
    // not, so a seed repeats its pairs only with the same standard library.
    std::mt19937_64 rng(seed);
    double max_pow = 0, max_naive = 0, sum_pow = 0, sum_naive = 0, worst_x = 0, worst_y = 0;
    for (std::uint64_t i = 0; i < samples; ++i) {
        double x, y;
        expd_example::draw_power_input(rng, x, y);
        const expd_ref::ExactPow exact(x, y);
        const double e_pow = exact.ulp_error(example_pow(x, y));
        // Rounding y * log(x) to one double is what costs accuracy here: for a product between 512
        // and 1024 half an ulp is 2^-44, which exp turns into a relative error of 2^-44, or 256 to
        // 512 ulps of a normal result.
        const double e_naive = exact.ulp_error(std::exp(y * std::log(x)));
        sum_pow += e_pow;
        sum_naive += e_naive;
        // Strict comparison, so the first pair to reach the maximum is the one reported.
        if (e_pow > max_pow) {
            max_pow = e_pow;
            worst_x = x;
            worst_y = y;
        }
        max_naive = std::fmax(max_naive, e_naive);
    }
    // Exact, as samples is at most 2^40, and nonzero, as the validator's minimum is 1.
    const double n = static_cast<double>(samples);
    std::printf("x^y over %llu random (x, y), seed %llu, results over the whole range, ulps against MPFR:\n",
                static_cast<unsigned long long>(samples), static_cast<unsigned long long>(seed));
    std::printf("| %-40s | %9s | %9s |\n|%s|%s|%s|\n", "", "max", "mean", "------------------------------------------",
                "-----------", "-----------");
    std::printf("| %-40s | %9.4f | %9.4f |\n", "`__exp__D(head, tail)` of y ln x (dd)", max_pow, sum_pow / n);
    std::printf("| %-40s | %9.2f | %9.2f |\n", "`exp(y * log(x))`", max_naive, sum_naive / n);
    std::printf("worst for the example: x = %a, y = %a\n", worst_x, worst_y);
    // The report is the program's one output: a full disk or a closed pipe is a failure.
    errno = 0;
    // The order matters: fflush pushes out buffered text, ferror catches a failure left by an
    // earlier printf, and fclose reports what only closing reveals.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
        // errno can still be 0 when ferror alone reports an earlier failure, hence the EIO
        // fallback.
        std::fprintf(stderr, "power_accuracy: cannot write to standard output: %s\n", std::strerror(errno ? errno : EIO));
        return 1;
    }
    return 0;
}
