// BuildPath on the host file system ('\' becomes '/' there), in a scratch
// directory that is the current directory for the test.
#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/BuildPath.h"
#include "framework/Limits.h"
#include "tests/common/ScratchDir.h"

namespace {

class BuildPathHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Make("buildpath"));
        ASSERT_TRUE(m_scratch.Enter());
    }
    void TearDown() override { ASSERT_TRUE(m_scratch.Remove()); }
    static int IsDirectory(const std::string& path)
    {
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    // Runs BuildPath on a copy in a heap block of exactly the text's size and
    // checks the text is unchanged afterwards.
    static void Build(const std::string& path)
    {
        std::vector<char> text(path.begin(), path.end());
        text.push_back(0);
        BuildPath(text.data());
        EXPECT_EQ(path, std::string(text.data()));
    }

    testscratch::ScratchDir m_scratch;
};

}  // namespace

TEST_F(BuildPathHostTest, CreatesEachDirectoryOfTheChain)
{
    Build("A\\B\\file.txt");
    EXPECT_TRUE(IsDirectory("A"));
    EXPECT_TRUE(IsDirectory("A/B"));
    EXPECT_FALSE(IsDirectory("A/B/file.txt"));

    Build("P//Q\\/R/file.txt");      // runs of separators count as one
    EXPECT_TRUE(IsDirectory("P/Q/R"));
}

TEST_F(BuildPathHostTest, SkipsDriveAndDotComponents)
{
    ASSERT_EQ(0, mkdir("sub", 0777));
    ASSERT_EQ(0, chdir("sub"));
    Build("..\\data\\x.dat");
    Build("A\\.\\B\\f");
    Build("C:\\D\\f");
    ASSERT_EQ(0, chdir(".."));
    EXPECT_TRUE(IsDirectory("data"));          // ..\data, relative to sub
    EXPECT_TRUE(IsDirectory("sub/A/B"));       // A, then A\.\B
    EXPECT_FALSE(IsDirectory("sub/C:"));       // a drive is never created
}

// Names that only begin with a dot are directories like any other; "." and
// ".." alone are still skipped wherever they stand.
TEST_F(BuildPathHostTest, NamesBeginningWithADotAreCreated)
{
    Build("M\\.config\\a.txt");
    EXPECT_TRUE(IsDirectory("M/.config"));
    Build("N\\..data\\...\\.\\x\\f");
    EXPECT_TRUE(IsDirectory("N/..data/.../x"));
    ASSERT_EQ(0, mkdir("sub2", 0777));
    ASSERT_EQ(0, chdir("sub2"));
    Build("..\\.hidden\\f");
    ASSERT_EQ(0, chdir(".."));
    EXPECT_TRUE(IsDirectory(".hidden"));       // ..\.hidden, relative to sub2
}

TEST_F(BuildPathHostTest, NothingToBuild)
{
    Build("file.txt");
    Build("\\file.txt");
    Build("x\\");          // the separator behind the first character ends "x"
    EXPECT_TRUE(IsDirectory("x"));
    Build("");
}

// The working buffers hold 255 characters: a longer path is not built at all.
TEST_F(BuildPathHostTest, LongestPathIsBuiltLongerIsNot)
{
    const std::string longName(120, 'n');
    const std::string fits = longName + "\\" + longName + "\\" + std::string(kRowLimit - 242, 'f');
    ASSERT_EQ(255u, fits.size());
    Build(fits);
    EXPECT_TRUE(IsDirectory(longName + "/" + longName));

    const std::string other(120, 'o');
    const std::string tooLong = other + "\\" + other + "\\" + std::string(kRowBufferSize - 242, 'f');
    ASSERT_EQ(256u, tooLong.size());
    Build(tooLong);
    EXPECT_FALSE(IsDirectory(other));
}
