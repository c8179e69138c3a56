// The worst inputs found per tail class and rounding mode, against which a proved bound
// is checked: a model that proves less error than the code makes fails here.
//
//   expd_worst_inputs error TABLE TAIL_MAX MODE
//       prints the largest error (ulps of the correctly rounded result, as the accuracy
//       tests measure it) of __exp__D over the table's inputs of that class and mode, in
//       that mode, and the input that has it.  It fails unless the table holds at least
//       entries_per_class inputs of the class and mode, and unless each of them still has
//       the error its line states: a table cut short, or an input replaced by an easier
//       one without its figure, fails instead of proving nothing.
//   expd_worst_inputs search TAIL_MAX MODE SAMPLES SEED
//       prints the three worst of SAMPLES edge and uniform samples (the expd tool's
//       sampler), as table lines: how proof/worst_inputs.txt was made
//
// A table line is "MODE TAIL_MAX X TAIL  # E ulp" with hex floats, E the error when the
// input was found (four decimals); other text after '#' is a comment, and so is a line
// that starts with '#'.  MODE is nearest, upward, downward or toward_zero.
#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "expd.h"
#include "expd/sampling.h"
#include "reference/exp_reference.h"

namespace {

// The searches keep the three worst inputs of each class and mode.
constexpr int entries_per_class = 3;

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "expd_worst_inputs: %s\n", why.c_str());
    std::exit(2);
}

int fe_mode(const std::string& mode)
{
    if (mode == "nearest") return FE_TONEAREST;
    if (mode == "upward") return FE_UPWARD;
    if (mode == "downward") return FE_DOWNWARD;
    if (mode == "toward_zero") return FE_TOWARDZERO;
    fail("unknown rounding mode " + mode + " (nearest, upward, downward, toward_zero)");
}

double parse_double(const std::string& text)
{
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || *end != '\0')
        fail("not a number: " + text);
    return v;
}

struct Found {
    double error, x, tail;
};

Found measure(double x, double tail, int fe)
{
    std::fesetround(fe);
    const double got = __exp__D(x, tail);
    std::fesetround(FE_TONEAREST);
    return {expd_ref::ulp_error(got, x, tail), x, tail};
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 4 && args[0] == "error") {
        const double tail_max = parse_double(args[2]);
        const int fe = fe_mode(args[3]);
        std::ifstream table(args[1]);
        if (!table)
            fail("cannot read " + args[1]);
        Found worst{-1, 0, 0};
        int entries = 0;
        std::string text;
        for (int number = 1; std::getline(table, text); ++number) {
            const std::string where = args[1] + ":" + std::to_string(number);
            const std::size_t hash = text.find('#');
            std::istringstream in(text.substr(0, hash));
            std::string mode, t, x, tail, rest;
            if (!(in >> mode))
                continue;
            if (!(in >> t >> x >> tail) || in >> rest)
                fail(where + ": not MODE TAIL_MAX X TAIL: " + text);
            fe_mode(mode);  // a known mode on every line
            if (mode != args[3] || parse_double(t) != tail_max)
                continue;
            const Found f = measure(parse_double(x), parse_double(tail), fe);
            std::istringstream note(hash == std::string::npos ? "" : text.substr(hash + 1));
            std::string stated, unit;
            char measured[32];
            std::snprintf(measured, sizeof measured, "%.4f", f.error);
            if (!(note >> stated >> unit) || unit != "ulp")
                fail(where + ": no '# E ulp' figure of the error the input was found with");
            if (stated != measured)
                fail(where + ": the input has error " + measured + " ulp, not the " + stated + " its line states");
            ++entries;
            if (f.error > worst.error)
                worst = f;
        }
        if (entries < entries_per_class)
            fail(std::to_string(entries) + " inputs for tail_max " + args[2] + " and " + args[3] + " in " + args[1] +
                 ", fewer than the " + std::to_string(entries_per_class) + " each class and mode holds");
        std::printf("%.6f %a %a\n", worst.error, worst.x, worst.tail);
        return 0;
    }
    if (args.size() == 5 && args[0] == "search") {
        const double tail_max = parse_double(args[1]);
        const int fe = fe_mode(args[2]);
        const auto samples = std::strtoull(args[3].c_str(), nullptr, 10);
        const auto seed = std::strtoull(args[4].c_str(), nullptr, 10);
        std::vector<Found> best;
        for (unsigned long long i = 0; i < samples; ++i) {
            double x, tail;
            if (i & 1)
                expd_tool::draw_edge_sample(seed, i, -708.0, 709.0, tail_max, x, tail);
            else
                expd_tool::draw_uniform_sample(seed, i, -708.0, 709.0, tail_max, x, tail);
            best.push_back(measure(x, tail, fe));
            std::sort(best.begin(), best.end(), [](const Found& a, const Found& b) { return a.error > b.error; });
            if (best.size() > 3)
                best.pop_back();
        }
        for (const Found& f : best)
            std::printf("%s %a %a %a  # %.4f ulp\n", args[2].c_str(), tail_max, f.x, f.tail, f.error);
        expd_ref::release_thread_caches();
        return 0;
    }
    fail("usage: expd_worst_inputs error TABLE TAIL_MAX MODE | search TAIL_MAX MODE SAMPLES SEED");
}
