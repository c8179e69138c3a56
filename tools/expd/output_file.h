// Output files of the tool, written so that a failed or interrupted run leaves nothing
// that looks complete.
//
// A regular file (or a new one) is written under a temporary name in its own directory
// and renamed over the destination only when commit() has flushed and closed it without
// error.  Anything else that exists under the name (a terminal, /dev/null, a pipe) is
// written in place.  The temporary names are registered with a SIGINT/SIGTERM/SIGHUP
// handler that removes them before the signal ends the process (SIGPIPE too: a reader
// of standard output that went away).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace expd_tool {

class OutputFile {
public:
    // Opens the output now, so that an unwritable path fails before any work is done.
    // `what` names it in messages ("--csv").  Throws std::runtime_error.
    OutputFile(std::string path, std::string what);
    ~OutputFile();  // not committed: closes and removes the temporary file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() { return file_; }
    const std::string& path() const { return path_; }
    const std::string& what_name() const { return what_; }
    // Appends the bytes of `source`, a file a helper program wrote.
    void copy_from(const std::string& source);
    // Flushes and closes, checking both, then renames the temporary file into place.
    void commit();

private:
    [[noreturn]] void fail(const std::string& doing) const;

    std::string path_, what_, temporary_;
    std::FILE* file_ = nullptr;
    int slot_ = -1;  // index in the signal handler's table
};

// The outputs must name distinct files: the same path twice, or two names of one file
// (a link, "./a" and "a"), is a usage error.  `outputs` holds (option, path) pairs, empty
// paths ignored.  Throws std::invalid_argument.
void check_distinct_outputs(const std::vector<std::pair<std::string, std::string>>& outputs);

// Installs the handler that removes registered temporary files on SIGINT, SIGTERM,
// SIGHUP and SIGPIPE, then lets the signal end the process as it would have.
void remove_temporaries_on_signal();

}  // namespace expd_tool
