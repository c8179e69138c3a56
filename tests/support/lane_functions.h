// The SIMD entry points this machine can run, as functions over plain arrays of lanes.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace expd_test {

struct LaneFunction {
    std::string name;
    int lanes;
    // r[0..lanes) = variant(x[0..lanes), t[0..lanes)); nullptr when this CPU cannot run it
    void (*call)(const double* x, const double* t, double* r);
    std::string why_not;  // when call is nullptr
};

inline void PrintTo(const LaneFunction& f, std::ostream* os) { *os << f.name; }

// A test-name suffix for a variant: its symbol, with what GoogleTest refuses replaced by '_'.
inline std::string variant_name(const ::testing::TestParamInfo<LaneFunction>& info)
{
    std::string n = info.param.name.substr(0, info.param.name.find(' '));
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

// Every vector variant the library declares on this target.
std::vector<LaneFunction> vector_variants();

// A loop behind __exp__D_array: the entry point itself (the load-time choice), and, where
// the test reaches the library's internals (a static build), each SIMD loop of the target
// called directly, so that every loop runs on a CPU that has it, whichever the choice.
struct ArrayPath {
    std::string name;
    void (*call)(std::size_t n, const double* x, const double* tail, double* result);  // nullptr: not run
    std::string why_not;
};

inline void PrintTo(const ArrayPath& p, std::ostream* os) { *os << p.name; }

inline std::string array_path_name(const ::testing::TestParamInfo<ArrayPath>& info)
{
    std::string n = info.param.name;
    for (char& c : n)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return n;
}

std::vector<ArrayPath> array_paths();

}  // namespace expd_test
