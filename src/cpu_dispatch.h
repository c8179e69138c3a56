// How a version is chosen at run time on x86 (internal).
//
// The build decides whether __exp__D has an FMA and a portable version to choose from
// (EXPD_RUN_TIME_CHOICE: x86 whose target flags leave FMA out) and whether the C library
// resolves indirect functions (EXPD_HAVE_IFUNC: glibc on x86-64 and i686 ELF).
//
// With indirect functions the dynamic linker binds each entry point when the library is
// loaded (or the C runtime does, before any constructor, in a static program).  A resolver
// runs while relocation is still in progress, before any constructor (sanitizer runtimes
// included): it may use cpu_features() and nothing else, and must not be instrumented.
//
// Without them (musl, Windows), ChosenAtFirstCall holds the entry point's function
// pointer.  It starts as a stub that computes the choice, stores it and calls it; every
// later call is one load and one indirect call.  The pointer is constant-initialised, so
// a call from another constructor before main finds the stub, never an unset pointer.
// Concurrent first calls may each resolve: they compute the same choice and store the
// same value, so any interleaving is harmless.  Only immutable code is published through
// the pointer, so relaxed loads and stores suffice.  They are the compiler's atomic
// builtins rather than std::atomic, whose header drags in the C++ library's locale and
// thread support (musl builds compile the kernel with libstdc++'s headers on musl's).
#pragma once

#if !defined(EXPD_HAVE_IFUNC)
#define EXPD_HAVE_IFUNC 0
#endif
#if !defined(EXPD_RUN_TIME_CHOICE)
#define EXPD_RUN_TIME_CHOICE 0
#endif

#if defined(__clang__)
#define EXPD_RESOLVER __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define EXPD_RESOLVER __attribute__((no_sanitize("address", "undefined"), no_sanitize_coverage))
#endif

namespace expd_detail {

// choose: returns the function the CPU should run; called at most a few times (once per
// thread that makes a first call concurrently with others), never again after that.
template <typename Function, Function (*choose)()>
class ChosenAtFirstCall;

template <typename R, typename... Args, R (*(*choose)())(Args...)>
class ChosenAtFirstCall<R (*)(Args...), choose> {
public:
    using Function = R (*)(Args...);

    [[gnu::always_inline]] static R call(Args... args) { return current()(args...); }

    // The function calls go to: resolve_and_call until the first call has chosen.
    [[gnu::always_inline]] static Function current() { return __atomic_load_n(&chosen, __ATOMIC_RELAXED); }
    static bool has_chosen() { return current() != resolve_and_call; }

private:
    static R resolve_and_call(Args... args)
    {
        const Function f = choose();
        __atomic_store_n(&chosen, f, __ATOMIC_RELAXED);
        return f(args...);
    }

    static_assert(__atomic_always_lock_free(sizeof(Function), nullptr), "a function pointer must be loaded without a lock");
    static constinit inline Function chosen = resolve_and_call;
};

}  // namespace expd_detail
