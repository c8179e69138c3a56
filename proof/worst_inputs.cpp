// The worst inputs found per tail class and rounding mode, against which a proved bound
// is checked: a model that proves less error than the code makes fails here.
//
//   expd_worst_inputs error TABLE TAIL_MAX MODE
//       prints the largest error (ulps of the correctly rounded result, as the accuracy
//       tests measure it) of __exp__D over the table's inputs of that class and mode, in
//       that mode, and the input that has it
//   expd_worst_inputs search TAIL_MAX MODE SAMPLES SEED
//       prints the three worst of SAMPLES edge and uniform samples (the expd tool's
//       sampler), as table lines: how proof/worst_inputs.txt was made
//
// A table line is "MODE TAIL_MAX X TAIL" with hex floats; '#' starts a comment.
// MODE is nearest, upward, downward or toward_zero.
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
        std::string line;
        while (std::getline(table, line)) {
            line = line.substr(0, line.find('#'));
            std::istringstream in(line);
            std::string mode, t, x, tail;
            if (!(in >> mode))
                continue;
            if (!(in >> t >> x >> tail))
                fail("not MODE TAIL_MAX X TAIL: " + line);
            if (mode != args[3] || parse_double(t) != tail_max)
                continue;
            const Found f = measure(parse_double(x), parse_double(tail), fe);
            if (f.error > worst.error)
                worst = f;
        }
        if (worst.error < 0)
            fail("no inputs for tail_max " + args[2] + " and " + args[3] + " in " + args[1]);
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
