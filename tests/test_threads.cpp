// Many threads calling at once get exactly the single-threaded results.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "expd.h"
#include "support/fp_bits.h"
#include "support/vectors.h"

namespace {

using namespace expd_test;

TEST(Threads, ConcurrentCallsMatchSingleThreaded)
{
    // Only the round-to-nearest vectors are kept, since the calls below run in the mode that is in
    // force, which is nearest unless something changes it.
    std::vector<Vector> inputs;
    for (const Vector& v : load_vectors(EXPD_VECTORS_FILE))
        if (v.mode == Rounding::nearest)
            inputs.push_back(v);
    std::vector<std::uint64_t> single(inputs.size());
    // The reference run finishes before any thread starts. Results are kept as bit patterns, so +0
    // and -0 differ and a NaN equals itself.
    for (std::size_t i = 0; i < inputs.size(); ++i)
        single[i] = bits(__exp__D(inputs[i].x, inputs[i].tail));

    const unsigned n_threads = std::max(8u, std::thread::hardware_concurrency());
    // Each thread writes only its own element, and the counts are read after the joins, so no lock
    // is needed.
    std::vector<std::size_t> mismatches(n_threads, 0);
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n_threads; ++t)
        threads.emplace_back([&, t] {
            // Each thread walks the inputs from its own offset, several times over.
            for (int round = 0; round < 4; ++round)
                for (std::size_t j = 0; j < inputs.size(); ++j) {
                    // Thread 0 starts at input 0, thread 1 at 977, thread 2 at 1954, wrapping at
                    // the end, so different inputs overlap in time.
                    const std::size_t i = (j + t * 977) % inputs.size();
                    if (bits(__exp__D(inputs[i].x, inputs[i].tail)) != single[i])
                        ++mismatches[t];
                }
        });
    for (auto& th : threads)
        th.join();
    for (unsigned t = 0; t < n_threads; ++t)
        EXPECT_EQ(mismatches[t], 0u) << "thread " << t;
}

}  // namespace
