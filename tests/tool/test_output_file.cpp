// Output files: complete under their name or absent, write errors reported, no two
// outputs on one file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "output_file.h"

namespace {

namespace fs = std::filesystem;
using expd_tool::check_distinct_outputs;
using expd_tool::OutputFile;

// Each test works in a new directory of its own, so entries() counts exactly what that test and
// the code under test left there, and a forgotten temporary file shows up as one entry too many.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in the buffer it is given, so the pattern must be a writable
        // string, and dir_ can be set only after the call.
        std::string pattern = (fs::temp_directory_path() / "expd-output-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const char* name) const { return (dir_ / name).string(); }
    // The empty braces build a default directory_iterator, which is the end iterator.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), {})); }
    static std::string contents(const std::string& p)
    {
        // A file that cannot be opened reads as an empty string, just like an empty one; tests
        // that care about the difference must check existence separately.
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    fs::path dir_;
};

TEST_F(OutputFileTest, AppearsOnlyWhenCommitted)
{
    {
        // The inner block ends the life of the output before the checks that follow, so they see
        // what is left after its destructor has run.
        OutputFile out(path("a.csv"), "--csv");
        std::fputs("row\n", out.stream());
        EXPECT_FALSE(fs::exists(path("a.csv")));  // written under a temporary name
        out.commit();
    }
    EXPECT_EQ(contents(path("a.csv")), "row\n");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(OutputFileTest, AnAbandonedOutputLeavesTheOldFileAndNoTemporary)
{
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the output is opened.
    std::ofstream(path("a.csv")) << "old\n";
    {
        OutputFile out(path("a.csv"), "--csv");
        std::fputs("partial", out.stream());
    }  // a failed run: no commit
    EXPECT_EQ(contents(path("a.csv")), "old\n");
    EXPECT_EQ(entries(), 1u);
}

// Where `>` writes in place, so does the tool: the link stays a link, every hard link sees
// the new contents; an abandoned output written in place is emptied, never left half done.
TEST_F(OutputFileTest, LinksAreWrittenThroughInPlace)
{
    std::ofstream(path("data.csv")) << "old\n";
    fs::create_symlink(path("data.csv"), path("link.csv"));
    fs::create_hard_link(path("data.csv"), path("hard.csv"));
    // The cases share one data.csv and run in order, so each starts from what the previous one
    // left: the abandoned link.csv case must empty a file that holds "new", not "old".
    const struct {
        const char* name;
        bool commit;
        const char* left;
    } cases[] = {
        {"link.csv", true, "new\n"},
        {"link.csv", false, ""},
        {"hard.csv", true, "new\n"},
        {"hard.csv", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.commit ? " committed" : " abandoned"));
        {
            OutputFile out(path(c.name), "--csv");
            EXPECT_TRUE(out.in_place());
            std::fputs("new\n", out.stream());
            if (c.commit)
                out.commit();
        }
        EXPECT_TRUE(fs::is_symlink(path("link.csv")));
        // The two names are data.csv and hard.csv; a symbolic link does not count. Had a new file
        // been renamed over hard.csv, the count would drop to 1 and data.csv would keep its old
        // contents.
        EXPECT_EQ(fs::hard_link_count(path("data.csv")), 2u);
        EXPECT_EQ(contents(path("data.csv")), c.left);
        EXPECT_EQ(entries(), 3u);  // no temporary file
    }
}

TEST_F(OutputFileTest, AReplacedFileKeepsItsPermissions)
{
    std::ofstream(path("a.csv")) << "old\n";
    // This is mode 0640. A replacement file made with default permissions would usually differ
    // from it, so the check at the end can notice a mode that was not carried over.
    fs::permissions(path("a.csv"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        OutputFile out(path("a.csv"), "--csv");
        EXPECT_FALSE(out.in_place());
        std::fputs("new\n", out.stream());
        out.commit();
    }
    EXPECT_EQ(contents(path("a.csv")), "new\n");
    EXPECT_EQ(fs::status(path("a.csv")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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

TEST_F(OutputFileTest, OutputsMustBeDistinctFiles)
{
    std::ofstream(path("a.png")) << "";
    fs::create_symlink(path("a.png"), path("link.png"));
    const std::string a = path("a.png");
    // Each pair is one file under two spellings: the same text, a dot component, a symbolic link,
    // and a detour through "..". In the last pair neither new.png nor sub exists, so the
    // comparison cannot depend on looking up existing files.
    const std::string cases[][2] = {
        {a, a},
        {a, (dir_ / "." / "a.png").string()},
        {a, path("link.png")},
        {path("new.png"), (dir_ / "sub" / ".." / "new.png").string()},
    };
    for (const auto& c : cases)
        EXPECT_THROW(check_distinct_outputs({{"--plot", c[0]}, {"--tail-plot", c[1]}}), std::invalid_argument)
            << c[0] << " " << c[1];
    EXPECT_NO_THROW(check_distinct_outputs({{"--csv", a}, {"--plot", path("b.png")}, {"--tail-plot", ""}}));
    // The null device discards what it gets, so two outputs sent there cannot overwrite each
    // other.
    EXPECT_NO_THROW(check_distinct_outputs({{"--csv", "/dev/null"}, {"--plot", "/dev/null"}}));
}

}  // namespace
