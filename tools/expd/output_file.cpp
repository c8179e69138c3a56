#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "formatting.h"
#include "leftovers.h"

namespace expd_tool {
namespace {

std::string error_text(int error) { return std::strerror(error); }

// The device and inode a name leads to (through links), if it exists.
std::optional<struct stat> named_file(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

}  // namespace

OutputFile::OutputFile(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what))
{
    // The file standard output writes is written through standard output's own
    // descriptor: a second opening would truncate what the report has written there, and
    // under `>>` would write over it.
    struct stat out {};
    const std::optional<struct stat> named = named_file(path_);
    if (named && fstat(STDOUT_FILENO, &out) == 0 && out.st_dev == named->st_dev && out.st_ino == named->st_ino) {
        fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd_ < 0)
            fail("cannot write", errno);
        through_stdout_ = true;
    } else {
        // As `>`: create the file, or open what the name leads to for writing, with the
        // kernel's permission checks.  O_EXCL tells whether this run created it.
        fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            created_ = true;
        } else if (errno == EEXIST) {
            fd_ = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd_ < 0 && errno == ENOENT) {  // a dangling symbolic link: `>` creates the file it names
                fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
                created_ = fd_ >= 0;
            }
        }
        if (fd_ < 0)
            fail("cannot write", errno);
    }
    struct stat st {};
    if (fstat(fd_, &st) != 0) {
        const int e = errno;
        close(fd_);
        fail("cannot write", e);
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    regular_ = S_ISREG(st.st_mode) && !through_stdout_;
    character_device_ = S_ISCHR(st.st_mode);
    if (created_) {
        // Removed again if the run fails: by the name of the file itself, not of a link to it.
        char real[PATH_MAX];
        real_path_ = realpath(path_.c_str(), real) ? std::string(real) : path_;
        cleanup_ = leftovers::remove_file(real_path_);
    }
    // Every write goes through write_cookie, which the signal cleanup can wait for.
    file_ = fopencookie(this, "w", cookie_io_functions_t{nullptr, write_cookie, nullptr, nullptr});
    if (!file_) {
        const int e = errno;
        close(fd_);
        if (created_)
            (void)unlink(real_path_.c_str());
        leftovers::release(cleanup_);
        fail("cannot write", e);
    }
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
}

void OutputFile::truncate()
{
    if (!regular_ || created_ || truncated_)
        return;
    if (ftruncate(fd_, 0) != 0)
        fail("cannot write", errno);
    truncated_ = true;
    cleanup_ = leftovers::empty_file(fd_);
}

ssize_t OutputFile::write_cookie(void* self, const char* data, std::size_t size)
{
    auto* out = static_cast<OutputFile*>(self);
    if (out->discard_)
        return static_cast<ssize_t>(size);
    const leftovers::WriteGuard guard;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(out->fd_, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return done > 0 ? static_cast<ssize_t>(done) : -1;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(size);
}

OutputFile::~OutputFile()
{
    if (file_) {
        discard_ = true;  // what is still buffered goes nowhere
        std::fclose(file_);
    }
    if (fd_ >= 0) {
        if (created_)
            (void)unlink(real_path_.c_str());
        else if (truncated_)
            (void)!ftruncate(fd_, 0);
        close(fd_);
    }
    leftovers::release(cleanup_);
}

void OutputFile::fail(const std::string& doing, int error) const
{
    throw std::runtime_error(what_ + ": " + doing + " " + quote_input(path_) + ": " + error_text(error));
}

void OutputFile::copy_from(const std::string& source)
{
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        throw std::runtime_error(what_ + ": the plot was not written: " + error_text(errno));
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        if (std::fwrite(buf, 1, n, file_) != n) {
            const int e = errno;
            std::fclose(in);
            fail("cannot write", e);
        }
    const bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error)
        throw std::runtime_error(what_ + ": cannot read the plot gnuplot wrote");
}

void OutputFile::commit()
{
    errno = 0;
    const bool flushed = std::fflush(file_) == 0 && !std::ferror(file_);
    const int flush_error = errno;
    if (!flushed)
        fail("cannot write", flush_error ? flush_error : EIO);
    std::fclose(file_);
    file_ = nullptr;
    const int fd = fd_;
    fd_ = -1;
    leftovers::release(cleanup_);
    cleanup_ = -1;
    if (close(fd) != 0 && errno != EINTR)
        fail("cannot write", errno);
}

std::vector<std::unique_ptr<OutputFile>> open_outputs(const std::vector<std::pair<std::string, std::string>>& outputs)
{
    const auto refuse = [&](std::size_t a, std::size_t b) {
        throw std::invalid_argument(outputs[a].first + " and " + outputs[b].first + " name the same file " +
                                    quote_input(outputs[b].second));
    };
    // Names that lead to one existing file are refused before anything is opened (a FIFO
    // named twice would otherwise wait for a reader first).
    std::vector<std::optional<struct stat>> named;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        named.push_back(named_file(outputs[i].second));
        for (std::size_t j = 0; j < i; ++j)
            if (named[i] && named[j] && same_file(*named[i], *named[j]))
                refuse(j, i);
    }
    // The others are seen once open: two new names of one file, dangling links to one file.
    std::vector<std::unique_ptr<OutputFile>> files;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        files.push_back(std::make_unique<OutputFile>(outputs[i].second, outputs[i].first));
        for (std::size_t j = 0; j < i; ++j)
            if (files[i]->identity() == files[j]->identity() && !files[i]->is_character_device())
                refuse(j, i);
    }
    return files;
}

void check_standard_output()
{
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY)
        throw std::runtime_error("cannot write to standard output: " + error_text(EBADF));
    // /dev/full takes no byte: found now rather than after the run.
    struct stat out {}, full {};
    if (fstat(STDOUT_FILENO, &out) == 0 && S_ISCHR(out.st_mode) && stat("/dev/full", &full) == 0 &&
        S_ISCHR(full.st_mode) && out.st_rdev == full.st_rdev)
        throw std::runtime_error("cannot write to standard output: " + error_text(ENOSPC));
}

}  // namespace expd_tool
