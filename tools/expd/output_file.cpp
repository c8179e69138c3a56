#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "number_parsing.h"

namespace expd_tool {
namespace {

// Temporary files to remove on a signal: fixed storage, so that the handler only reads
// memory and calls unlink, both safe in a signal handler.
constexpr int slot_count = 8;
constexpr std::size_t slot_size = 4096;
char slot_paths[slot_count][slot_size];
std::atomic<bool> slot_used[slot_count];

int register_temporary(const std::string& path)
{
    if (path.size() >= slot_size)
        return -1;
    for (int s = 0; s < slot_count; ++s) {
        if (!slot_used[s].load()) {
            std::memcpy(slot_paths[s], path.c_str(), path.size() + 1);
            slot_used[s].store(true);
            return s;
        }
    }
    return -1;
}

void unregister(int slot)
{
    if (slot >= 0)
        slot_used[slot].store(false);
}

extern "C" void remove_and_reraise(int signal)
{
    for (int s = 0; s < slot_count; ++s)
        if (slot_used[s].load())
            (void)unlink(slot_paths[s]);
    std::signal(signal, SIG_DFL);
    (void)raise(signal);
}

std::string error_text(int error) { return std::strerror(error); }

}  // namespace

void remove_temporaries_on_signal()
{
    struct sigaction action {};
    action.sa_handler = remove_and_reraise;
    sigemptyset(&action.sa_mask);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaction(s, &action, nullptr);
}

OutputFile::OutputFile(std::string path, std::string what) : path_(std::move(path)), what_(std::move(what))
{
    struct stat st {};
    const bool exists = stat(path_.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        fail("cannot write");
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, a pipe or a socket: written in place, never replaced.
        file_ = std::fopen(path_.c_str(), "w");
        if (!file_)
            fail("cannot write");
        return;
    }
    const std::filesystem::path p(path_);
    const std::string dir = p.has_parent_path() ? p.parent_path().string() : std::string(".");
    std::string pattern = dir + "/." + p.filename().string() + ".expd-XXXXXX";
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        fail("cannot write");
    temporary_ = pattern;
    slot_ = register_temporary(temporary_);
    // The finished file gets the permissions a new file would have (mkstemp's are 0600).
    const mode_t mask = umask(0);
    umask(mask);
    (void)fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~mask));
    file_ = fdopen(fd, "w");
    if (!file_) {
        const int e = errno;
        close(fd);
        errno = e;
        fail("cannot write");
    }
}

OutputFile::~OutputFile()
{
    if (file_)
        std::fclose(file_);
    if (!temporary_.empty())
        (void)unlink(temporary_.c_str());
    unregister(slot_);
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
    unregister(slot_);
    slot_ = -1;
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
