// The kernel allocates nothing: no heap call during any of its routes.
//
// malloc and friends are interposed in this executable (forwarding to glibc's own
// allocator) and counted while __exp__D runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>

#include "expd.h"

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define EXPD_COUNT_ALLOCATIONS 1

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<bool> counting{false};
std::atomic<long> heap_calls{0};
void note() {
    if (counting.load(std::memory_order_relaxed))
        heap_calls.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

extern "C" {
void* malloc(std::size_t n) { note(); return __libc_malloc(n); }
void* calloc(std::size_t n, std::size_t size) { note(); return __libc_calloc(n, size); }
void* realloc(void* p, std::size_t n) { note(); return __libc_realloc(p, n); }
void* aligned_alloc(std::size_t a, std::size_t n) { note(); return __libc_memalign(a, n); }
void* memalign(std::size_t a, std::size_t n) { note(); return __libc_memalign(a, n); }
int posix_memalign(void** p, std::size_t a, std::size_t n)
{
    note();
    *p = __libc_memalign(a, n);
    return *p ? 0 : 12;  // ENOMEM
}
void free(void* p) { note(); __libc_free(p); }
}
#endif

namespace {

TEST(NoAllocation, NoRouteTouchesTheHeap)
{
#if !defined(EXPD_COUNT_ALLOCATIONS)
    GTEST_SKIP() << "allocation counting needs glibc and no sanitizer runtime";
#else
    const double inf = std::numeric_limits<double>::infinity();
    const double xs[] = {0.0, 1.0, -1.0, 700.0, -740.0, -745.5, 709.9, 800.0, -800.0, inf, -inf,
                         std::numeric_limits<double>::quiet_NaN()};
    const double tails[] = {0.0, 0x1p-40, -0.02, inf};
    // The counter itself must work: an allocation inside the window is seen.
    static void* volatile probe;  // volatile: the compiler may not elide the pair
    counting = true;
    probe = std::malloc(16);
    counting = false;
    std::free(probe);
    ASSERT_EQ(heap_calls.exchange(0), 1) << "the malloc hook is not in effect";

    volatile double sink = 0;
    counting = true;
    for (int round = 0; round < 1000; ++round)
        for (double x : xs)
            for (double t : tails)
                sink = __exp__D(x + round * 0x1p-20, t);
    counting = false;
    (void)sink;
    EXPECT_EQ(heap_calls.load(), 0);
#endif
}

}  // namespace
