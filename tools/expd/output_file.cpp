#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "formatting.h"
#include "leftovers.h"

namespace expd_tool {
namespace {

std::string error_text(int error) { return std::strerror(error); }

}  // namespace

OutputFile::OutputFile(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what))
{
    struct stat st {};
    if (lstat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            fail("cannot write");
        if (!open_temporary(false, 0, 0))
            open_in_place(true);  // let open() say why the new file cannot be made
        return;
    }
    struct stat target = st;
    if (S_ISLNK(st.st_mode) && stat(path_.c_str(), &target) != 0 && errno != ENOENT)
        fail("cannot write");
    if (S_ISDIR(target.st_mode)) {
        errno = EISDIR;
        fail("cannot write");
    }
    const bool replace_whole = S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == geteuid();
    if (replace_whole && open_temporary(true, st.st_mode & 07777, st.st_gid))
        return;
    open_in_place(S_ISREG(target.st_mode) || S_ISLNK(st.st_mode));
}

bool OutputFile::open_temporary(bool replacing, mode_t mode, gid_t group)
{
    const std::filesystem::path p(path_);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    std::string pattern = dir + "/." + p.filename().string() + ".expd-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return false;  // a directory the user may not write: the file is written in place
    cleanup_ = leftovers::remove_file(pattern);
    temporary_ = pattern;
    if (replacing) {
        // The replacement keeps the permission bits and the group, or the file is written in place.
        if (fchmod(fd, mode) != 0 || (group != getegid() && fchown(fd, static_cast<uid_t>(-1), group) != 0)) {
            close(fd);
            (void)unlink(temporary_.c_str());
            leftovers::release(cleanup_);
            cleanup_ = -1;
            temporary_.clear();
            return false;
        }
    } else {
        const mode_t mask = umask(0);  // a new file gets the permissions `>` would give it
        umask(mask);
        (void)fchmod(fd, 0666 & ~mask);
    }
    write_through(fd);
    return true;
}

void OutputFile::open_in_place(bool regular)
{
    // The file standard output already writes (/dev/stdout, /proc/self/fd/1, or its name
    // while stdout is redirected to it) is written through standard output's own
    // descriptor: a second opening would truncate it and write over the report.
    struct stat out {}, named {};
    if (fstat(STDOUT_FILENO, &out) == 0 && stat(path_.c_str(), &named) == 0 && out.st_dev == named.st_dev &&
        out.st_ino == named.st_ino && S_ISREG(named.st_mode)) {
        std::fflush(stdout);
        const int fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd < 0 || !(file_ = fdopen(fd, "w")))
            fail("cannot write");
        return;
    }
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        fail("cannot write");
    struct stat st {};
    if (regular && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        empty_fd_ = fcntl(fd, F_DUPFD_CLOEXEC, 3);
        if (empty_fd_ >= 0)
            cleanup_ = leftovers::empty_file(empty_fd_);
    }
    write_through(fd);
}

OutputFile::~OutputFile()
{
    if (file_)
        std::fclose(file_);
    if (!temporary_.empty())
        (void)unlink(temporary_.c_str());
    if (empty_fd_ >= 0) {
        (void)!ftruncate(empty_fd_, 0);  // only an output that was not committed still has it
        close(empty_fd_);
    }
    leftovers::release(cleanup_);
}

void OutputFile::write_through(int fd)
{
    file_ = fdopen(fd, "w");
    if (!file_) {
        const int e = errno;
        close(fd);
        errno = e;
        fail("cannot write");
    }
}

void OutputFile::fail(const std::string& doing) const
{
    throw std::runtime_error(what_ + ": " + doing + " " + quote_input(path_) + ": " + error_text(errno));
}

void OutputFile::copy_from(const std::string& source)
{
    std::FILE* in = std::fopen(source.c_str(), "rb");
    if (!in)
        throw std::runtime_error(what_ + ": the plot was not written: " + error_text(errno));
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        if (std::fwrite(buf, 1, n, file_) != n) {
            std::fclose(in);
            fail("cannot write");
        }
    const bool read_error = std::ferror(in) != 0;
    std::fclose(in);
    if (read_error)
        throw std::runtime_error(what_ + ": cannot read the plot gnuplot wrote");
}

void OutputFile::commit()
{
    std::FILE* f = file_;
    file_ = nullptr;
    errno = 0;
    const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
    int error = errno;
    if (std::fclose(f) != 0 && flushed)
        error = errno;
    else if (flushed)
        error = 0;
    if (error != 0 || !flushed) {
        errno = error ? error : EIO;
        fail("cannot write");
    }
    if (!temporary_.empty()) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
            fail("cannot rename the finished file to");
        temporary_.clear();
    }
    leftovers::release(cleanup_);
    cleanup_ = -1;
    if (empty_fd_ >= 0)
        close(empty_fd_);
    empty_fd_ = -1;
}

void check_distinct_outputs(const std::vector<std::pair<std::string, std::string>>& outputs)
{
    struct Seen {
        std::string option, path, key;
        bool has_id;
        dev_t dev;
        ino_t ino;
    };
    std::vector<Seen> seen;
    for (const auto& [option, path] : outputs) {
        if (path.empty())
            continue;
        std::error_code ec;
        Seen s{option, path, std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec).string(), false, 0, 0};
        if (ec)
            s.key = path;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0) {
            s.has_id = true;
            s.dev = st.st_dev;
            s.ino = st.st_ino;
        }
        for (const Seen& o : seen) {
            const bool same_file = s.has_id && o.has_id && s.dev == o.dev && s.ino == o.ino;
            // Two writers on one character device (/dev/null) do no harm.
            const bool device = s.has_id && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
            if ((same_file || s.key == o.key) && !device)
                throw std::invalid_argument(o.option + " and " + option + " name the same file " + quote_input(path));
        }
        seen.push_back(s);
    }
}

}  // namespace expd_tool
