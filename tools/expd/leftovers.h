// What a stopped run must not leave behind: gnuplot's scratch files and directory, an
// output it created or partly wrote, a gnuplot still running.
//
// The paths and descriptors live in fixed storage, so that a signal handler can undo them
// with calls that are safe there (unlink, rmdir, ftruncate, kill, waitpid, write).  A
// signal that ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1,
// SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU) cleans up, prints one "expd:" line and
// then ends the process by the same signal, so that a shell sees the usual status (130
// for SIGINT, 152 for a CPU-time limit).  SIGXFSZ is ignored, so that a file-size limit
// (ulimit -f) shows as a write error.  SIGCHLD is set to its default, so that the tool
// can wait for gnuplot even when its parent ignored SIGCHLD.
//
// The cleanup first waits for the writes in progress (WriteGuard), so that no row lands
// in a file after it was emptied and no progress line is drawn after the last message.
#pragma once

#include <sys/types.h>

#include <string>

namespace expd_tool::leftovers {

// Registrations return a handle for release(); -1 if the table is full (then the entry
// is only cleaned up by the normal path).
int remove_file(const std::string& path);      // unlinked (a scratch file, an output the run created)
int remove_directory(const std::string& path); // rmdir, after every file registered later
int empty_file(int fd);                        // truncated to 0 bytes (an existing output the run truncated)
void release(int handle);

// Held around every write to an output file and every progress line.  Once the process
// has begun to end (a signal, a fatal error), a thread that would write waits for the end
// instead; the cleanup waits (up to 2 s) for the guards already held on other threads.
class WriteGuard {
public:
    WriteGuard();
    ~WriteGuard();
    WriteGuard(const WriteGuard&) = delete;
    WriteGuard& operator=(const WriteGuard&) = delete;
};

// The one child process, killed and reaped on a signal; 0 for none.
void set_child(pid_t pid);

// Installs the signal handlers, the terminate handler ("expd: internal error: ...") and
// the out-of-memory path of MPFR's and GMP's allocations: each cleans up, prints one line
// and ends the process (status 1 where no signal ends it).
void install();

// Cleans up and ends the process with status 1 after one line "expd: <message>".  Safe in
// a signal handler when `message` is a literal.
[[noreturn]] void fail_now(const char* message);

}  // namespace expd_tool::leftovers
