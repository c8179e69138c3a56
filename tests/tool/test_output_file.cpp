// Output files: opened as `>` opens them, complete or absent (a created file) or empty
// (a file that was there) after a failure, never a temporary, no two outputs on one file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "output_file.h"

namespace {

namespace fs = std::filesystem;
using expd_tool::open_outputs;
using expd_tool::OutputFile;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "expd-output-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    // The whole file, NUL bytes included.
    static std::string contents(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

// A new file exists from the start, as after `> a.csv`, and is removed if the run fails.
TEST_F(OutputFileTest, ANewFileIsCompleteOrAbsent)
{
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        {
            OutputFile out(path("a.csv"), "--csv");
            EXPECT_TRUE(out.created());
            EXPECT_TRUE(fs::exists(path("a.csv")));
            EXPECT_EQ(entries(), 1u);  // no temporary name beside it
            std::fputs("row\n", out.stream());
            if (commit)
                out.commit();
        }
        EXPECT_EQ(fs::exists(path("a.csv")), commit);
        if (commit)
            EXPECT_EQ(contents(path("a.csv")), "row\n");
        fs::remove(path("a.csv"));
    }
}

// An existing file, by its name or through links, is the file written: truncated only
// once every check has passed (a refused run leaves it alone), emptied if the run fails
// after that, the links and the inode kept.
TEST_F(OutputFileTest, AnExistingFileIsWrittenInPlace)
{
    std::ofstream(path("data.csv")) << "old\n";
    fs::permissions(path("data.csv"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(path("data.csv"), path("link.csv"));
    fs::create_hard_link(path("data.csv"), path("hard.csv"));
    struct stat first {};
    ASSERT_EQ(stat(path("data.csv").c_str(), &first), 0);
    const struct {
        const char* name;
        bool truncate, commit;
        const char* left;
    } cases[] = {
        {"data.csv", false, false, "old\n"}, {"data.csv", true, false, ""}, {"data.csv", true, true, "new\n"},
        {"link.csv", true, false, ""},       {"link.csv", true, true, "new\n"},
        {"hard.csv", true, false, ""},       {"hard.csv", true, true, "new\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.truncate ? " truncated" : "") + (c.commit ? " committed" : " abandoned"));
        std::ofstream(path("data.csv")) << "old\n";
        {
            OutputFile out(path(c.name), "--csv");
            EXPECT_FALSE(out.created());
            EXPECT_EQ(contents(path("data.csv")), "old\n");  // untouched until truncate()
            if (c.truncate)
                out.truncate();
            std::fputs("new\n", out.stream());
            if (c.commit)
                out.commit();
        }
        EXPECT_EQ(contents(path("data.csv")), c.left);
        EXPECT_TRUE(fs::is_symlink(path("link.csv")));
        EXPECT_EQ(fs::hard_link_count(path("data.csv")), 2u);
        struct stat st {};
        ASSERT_EQ(stat(path("data.csv").c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, first.st_ino);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(entries(), 3u);  // no temporary file
    }
}

TEST_F(OutputFileTest, WriteErrorsAreReported)
{
    // The device /dev/full can be opened, but every write to it fails for lack of space. A single
    // byte may wait in the stdio buffer without an error from fputs, so commit has to flush and
    // report the failure.
    OutputFile full("/dev/full", "--plot");
    std::fputs("x", full.stream());
    try {
        full.commit();
        ADD_FAILURE() << "writing to /dev/full succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "--plot: cannot write '/dev/full': No space left on device");
    }
    // These two fail in the constructor, before any output is produced: the parent directory is
    // missing, or the path is itself a directory.
    EXPECT_THROW(OutputFile(path("missing/a.csv"), "--csv"), std::runtime_error);
    EXPECT_THROW(OutputFile(dir_.string(), "--csv"), std::runtime_error);
}

// The file standard output writes (here through `>`) is written through standard output,
// after what was printed there, never truncated.
TEST_F(OutputFileTest, TheFileStandardOutputWritesIsWrittenThroughIt)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int fd = open(path("all.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(dup2(fd, STDOUT_FILENO), STDOUT_FILENO);
    close(fd);
    (void)!write(STDOUT_FILENO, "report\n", 7);
    {
        OutputFile out(path("all.txt"), "--csv");
        EXPECT_TRUE(out.through_stdout());
        out.truncate();  // not truncated: it is standard output
        std::fputs("rows\n", out.stream());
        out.commit();
    }
    (void)!write(STDOUT_FILENO, "end\n", 4);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(contents(path("all.txt")), "report\nrows\nend\n");
}

// Names of one file are refused before any is truncated; a file made by the refused run
// is removed.
TEST_F(OutputFileTest, OutputsMustBeDistinctFiles)
{
    std::ofstream(path("a.png")) << "old";
    fs::create_symlink(path("a.png"), path("link.png"));
    fs::create_symlink(path("t.csv"), path("dangling1"));
    fs::create_symlink(path("t.csv"), path("dangling2"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    const std::string a = path("a.png");
    const std::string cases[][2] = {
        {a, a},
        {a, (dir_ / "." / "a.png").string()},
        {a, path("link.png")},
        {path("new.png"), (dir_ / "sub" / ".." / "new.png").string()},
        {path("dangling1"), path("dangling2")},
        {path("fifo"), path("fifo")},  // refused before opening, which would wait for a reader
    };
    fs::create_directory(dir_ / "sub");
    for (const auto& c : cases) {
        EXPECT_THROW(open_outputs({{"--plot", c[0]}, {"--tail-plot", c[1]}}), std::invalid_argument)
            << c[0] << " " << c[1];
        EXPECT_EQ(contents(a), "old");
        EXPECT_FALSE(fs::exists(path("new.png")));
        EXPECT_FALSE(fs::exists(path("t.csv")));
    }
    EXPECT_NO_THROW(open_outputs({{"--csv", a}, {"--plot", path("b.png")}}));
    EXPECT_NO_THROW(open_outputs({{"--csv", "/dev/null"}, {"--plot", "/dev/null"}}));
}

}  // namespace
