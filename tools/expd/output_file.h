// Output files of the tool, written where `>` would write them, and so that a failed or
// interrupted run leaves nothing that looks complete.
//
// A new file, or an existing regular file that the run may replace whole (one name, owned
// by the user, in a writable directory), is written under a temporary name in its own
// directory and renamed over the destination only when commit() has flushed and closed it
// without error; it keeps the old file's permission bits and group.  Everything else is
// written in place, through the name as given, as `>` does: a symbolic link (the file it
// points to is written, the link stays), a file with several hard links (every name keeps
// seeing it), a file owned by someone else, a terminal, /dev/null, a FIFO, /dev/stdout.  A
// regular file written in place and not committed is emptied, so that it never looks
// complete.  The temporary names and the files written in place are registered with the
// signal cleanup (leftovers.h).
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
    ~OutputFile();  // not committed: removes the temporary file, or empties the file written in place
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::FILE* stream() { return file_; }
    const std::string& path() const { return path_; }
    const std::string& what_name() const { return what_; }
    bool in_place() const { return temporary_.empty(); }
    // Appends the bytes of `source`, a file a helper program wrote.
    void copy_from(const std::string& source);
    // Flushes and closes, checking both, then renames the temporary file into place.
    void commit();

private:
    void write_through(int fd);  // the stream over fd, which it then owns
    [[noreturn]] void fail(const std::string& doing) const;
    void open_in_place(bool regular);
    bool open_temporary(bool replacing, mode_t mode, gid_t group);

    std::string path_, what_, temporary_;
    std::FILE* file_ = nullptr;
    int empty_fd_ = -1;  // a second descriptor of a regular file written in place, to empty it
    int cleanup_ = -1;   // the registration with the signal cleanup
};

// The outputs must name distinct files: the same path twice, or two names of one file
// (a link, "./a" and "a"), is a usage error.  `outputs` holds (option, path) pairs, empty
// paths ignored.  Throws std::invalid_argument.
void check_distinct_outputs(const std::vector<std::pair<std::string, std::string>>& outputs);

}  // namespace expd_tool
