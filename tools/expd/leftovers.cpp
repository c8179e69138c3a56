#include "leftovers.h"

#include <gmp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace expd_tool::leftovers {
namespace {

enum class Kind : int { none, file, directory, descriptor };

constexpr int slot_count = 32;
constexpr std::size_t path_size = 4096;
struct Slot {
    std::atomic<Kind> kind{Kind::none};
    int fd = -1;
    char path[path_size];
};
Slot slots[slot_count];
std::atomic<pid_t> child{0};

int claim(Kind kind, const std::string& path, int fd)
{
    if (path.size() >= path_size)
        return -1;
    for (int s = 0; s < slot_count; ++s) {
        Kind expected = Kind::none;
        // A slot is filled before its kind is published, so the handler never reads half an entry.
        if (slots[s].kind.load() == Kind::none) {
            std::memcpy(slots[s].path, path.c_str(), path.size() + 1);
            slots[s].fd = fd;
            if (slots[s].kind.compare_exchange_strong(expected, kind))
                return s;
        }
    }
    return -1;
}

void write_stderr(const char* text) { (void)!write(STDERR_FILENO, text, std::strlen(text)); }

std::atomic<bool> ending{false};
bool stderr_is_terminal = false;     // a progress line may be on it: erased before the last message
std::atomic<int> writers{0};         // WriteGuards held, on all threads
thread_local int writers_here = 0;   // WriteGuards held on this thread

// Waits until only this thread's own guards (a handler that interrupted a write) remain.
void wait_for_writers()
{
    const timespec pause_time{0, 1000000};
    for (int i = 0; i < 2000 && writers.load() > writers_here; ++i)
        (void)nanosleep(&pause_time, nullptr);
}

// Kills the child, waits for the writes in progress, then undoes the registrations, the
// latest first (files before the directory that holds them).  `ending` is set.
void clean_up()
{
    wait_for_writers();
    if (const pid_t pid = child.exchange(0); pid > 0) {
        (void)kill(pid, SIGKILL);
        (void)waitpid(pid, nullptr, 0);
    }
    for (int s = slot_count - 1; s >= 0; --s) {
        switch (slots[s].kind.exchange(Kind::none)) {
        case Kind::file: (void)unlink(slots[s].path); break;
        case Kind::directory: (void)rmdir(slots[s].path); break;
        case Kind::descriptor: (void)!ftruncate(slots[s].fd, 0); break;
        case Kind::none: break;
        }
    }
}

const char* signal_name(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    case SIGQUIT: return "SIGQUIT";
    case SIGPIPE: return "SIGPIPE";
    case SIGUSR1: return "SIGUSR1";
    case SIGUSR2: return "SIGUSR2";
    case SIGALRM: return "SIGALRM";
    case SIGVTALRM: return "SIGVTALRM";
    case SIGPROF: return "SIGPROF";
    case SIGXCPU: return "SIGXCPU";
    default: return "a signal";
    }
}

constexpr int ending_signals[] = {SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGPIPE, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// A thread that finds the process ending waits for the end.
[[noreturn]] void wait_for_the_end()
{
    for (;;)
        pause();
}

extern "C" void on_signal(int signal)
{
    // A second signal, on another thread (the handler's mask covers only its own), waits
    // for the first to end the process.
    if (ending.exchange(true))
        wait_for_the_end();
    clean_up();
    if (signal != SIGPIPE) {  // the reader went away: nobody to tell, as for any filter
        if (stderr_is_terminal)
            write_stderr("\r\033[K");
        write_stderr("expd: stopped by ");
        write_stderr(signal_name(signal));
        write_stderr("\n");
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    (void)raise(signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);  // the signal is delivered here and ends the process
    _exit(128 + signal);
}

void on_terminate()
{
    const char* what = "an unexpected failure";
    try {
        if (const std::exception_ptr e = std::current_exception())
            std::rethrow_exception(e);
    } catch (const std::bad_alloc&) {
        fail_now("out of memory");
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    if (ending.exchange(true))
        wait_for_the_end();
    clean_up();
    write_stderr("expd: internal error: ");
    write_stderr(what);
    write_stderr("\n");
    _exit(1);
}

// GMP's and MPFR's allocations: GMP would abort on failure.
void* checked(void* p)
{
    if (!p)
        fail_now("out of memory");
    return p;
}
void* gmp_allocate(std::size_t n) { return checked(std::malloc(n)); }
void* gmp_reallocate(void* p, std::size_t, std::size_t n) { return checked(std::realloc(p, n)); }
void gmp_free(void* p, std::size_t) { std::free(p); }

}  // namespace

WriteGuard::WriteGuard()
{
    // Sequentially consistent: either the cleanup sees this guard and waits, or this
    // thread sees `ending` and writes nothing.
    // This thread's count moves first, so that a handler interrupting it here never waits
    // for its own thread.
    ++writers_here;
    writers.fetch_add(1);
    if (ending.load()) {
        writers.fetch_sub(1);
        --writers_here;
        wait_for_the_end();
    }
}

WriteGuard::~WriteGuard()
{
    writers.fetch_sub(1);
    --writers_here;
}

int remove_file(const std::string& path) { return claim(Kind::file, path, -1); }
int remove_directory(const std::string& path) { return claim(Kind::directory, path, -1); }
int empty_file(int fd) { return claim(Kind::descriptor, "", fd); }

void release(int handle)
{
    if (handle >= 0 && handle < slot_count)
        slots[handle].kind.store(Kind::none);
}

void set_child(pid_t pid) { child.store(pid); }

void install()
{
    stderr_is_terminal = isatty(STDERR_FILENO) != 0;
    struct sigaction action {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (int s : ending_signals)
        sigaddset(&action.sa_mask, s);  // one handler at a time
    for (int s : ending_signals) {
        struct sigaction old {};
        // A signal ignored from the start (nohup, a background job) stays ignored.
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(s, &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    // Ignored, SIGCHLD would make the kernel reap gnuplot itself, and waitpid fail.
    struct sigaction reap {};
    reap.sa_handler = SIG_DFL;
    sigemptyset(&reap.sa_mask);
    sigaction(SIGCHLD, &reap, nullptr);
    std::set_terminate(on_terminate);
    mp_set_memory_functions(gmp_allocate, gmp_reallocate, gmp_free);
}

void fail_now(const char* message)
{
    if (ending.exchange(true))
        wait_for_the_end();
    clean_up();
    write_stderr("expd: ");
    write_stderr(message);
    write_stderr("\n");
    _exit(1);
}

}  // namespace expd_tool::leftovers
