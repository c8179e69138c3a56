// Output files of the tool, opened as the shell's `>` opens them.
//
// The rule, as expd(1) states it under OUTPUT FILES:
//   1. every output is opened when the run starts, exactly as `> FILE` opens it: through
//      symbolic links, created with mode 0666 less the umask, with the same permission
//      checks; a device or a FIFO is written as it is.  An existing regular file is
//      truncated once every check has passed, just before the sampling.  No temporary
//      file is ever made.
//   2. a run that fails or is stopped by a signal leaves no partial output: a file it
//      created is removed; a regular file that was there is left empty, or as it was if
//      the run ended before the sampling.
//   3. an output naming the file standard output writes (/dev/stdout, or FILE under
//      `> FILE` or `>> FILE`) is written through standard output, after what the report
//      printed there; it is never truncated, emptied or removed.
//   4. two outputs that are one file are refused before any file is truncated; only a
//      character device (/dev/null) may be named twice.
// This file is the only place that opens an output.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace expd_tool {

class OutputFile {
public:
    // Opens the output without truncating it yet (see truncate()), so that a refused run
    // leaves an existing file as it was.  `what` names it in messages ("--csv").  Throws
    // std::runtime_error with one line.
    OutputFile(std::string path, std::string what);
    // Not committed: a file the run created is removed, one it truncated is emptied.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Empties a regular file that existed, as `>` does; from here on a failed run leaves it empty.
    void truncate();
    std::FILE* stream() { return file_; }
    const std::string& path() const { return path_; }
    const std::string& what_name() const { return what_; }
    bool created() const { return created_; }
    bool through_stdout() const { return through_stdout_; }
    // The device and inode of the open file.
    std::pair<dev_t, ino_t> identity() const { return {dev_, ino_}; }
    bool is_character_device() const { return character_device_; }
    // Appends the bytes of `source`, a file a helper program wrote.
    void copy_from(const std::string& source);
    // Flushes and closes, checking both; the output is then complete and kept.
    void commit();

private:
    [[noreturn]] void fail(const std::string& doing, int error) const;
    static ssize_t write_cookie(void* self, const char* data, std::size_t size);

    std::string path_, what_;
    std::string real_path_;  // a created file's own name (a dangling link names it), for its removal
    int fd_ = -1;
    std::FILE* file_ = nullptr;
    bool created_ = false, regular_ = false, through_stdout_ = false, character_device_ = false;
    bool truncated_ = false, discard_ = false;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    int cleanup_ = -1;  // the registration with the signal cleanup
};

// Opens every (option, path) output as above and refuses two that are one file (the same
// name, "./a" and "a", two links to one file, a dangling link to a file another output
// names, one FIFO twice; a character device such as /dev/null may be named twice).  The
// files stay untruncated.  Throws std::invalid_argument for the same file (a usage
// error), std::runtime_error for one that cannot be opened.
std::vector<std::unique_ptr<OutputFile>> open_outputs(const std::vector<std::pair<std::string, std::string>>& outputs);

// The checks that can be made on standard output before a long run: open for writing,
// and not /dev/full.  Throws std::runtime_error "cannot write to standard output: ...".
void check_standard_output();

}  // namespace expd_tool
