// BuildPath on the Win32 file system, and the line ends of the written
// install log. Scratch directories live under the temporary directory so the
// program can run again and again; one case runs on C:\ itself and removes
// what it made.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "engine/BuildPath.h"
#include "engine/InstallJournal.h"
#include "engine/InstallLog.h"
#include "tests/common/FileBytes.h"
#include "tests/common/ScratchDir.h"

namespace {

int IsDirectory(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Names in a directory, "." and ".." left out, joined by '|'.
std::string List(const std::string& dir)
{
    std::string names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (strcmp(data.cFileName, ".") != 0 && strcmp(data.cFileName, "..") != 0)
            names += std::string(names.empty() ? "" : "|") + data.cFileName;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

class BuildPathTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Make("buildpath"));
        m_dir = m_scratch.Path();
        ASSERT_TRUE(m_scratch.Enter());
    }
    void TearDown() override { m_scratch.Remove(); }
    // BuildPath on a copy in a block of exactly the text's size; the text is
    // the same afterwards.
    static void Build(const std::string& path)
    {
        std::string text = path;
        BuildPath(&text[0]);
        EXPECT_EQ(path, text);
        EXPECT_EQ(path.size(), strlen(text.c_str()));
    }

    testscratch::ScratchDir m_scratch;
    std::string m_dir;      // m_scratch's
};

}  // namespace

TEST_F(BuildPathTest, CreatesEachDirectoryOfTheChain)
{
    Build(m_dir + "\\A\\B\\file.txt");
    EXPECT_TRUE(IsDirectory(m_dir + "\\A"));
    EXPECT_TRUE(IsDirectory(m_dir + "\\A\\B"));
    EXPECT_EQ("B", List(m_dir + "\\A"));
    EXPECT_EQ("", List(m_dir + "\\A\\B"));     // the file name is no directory

    // Existing directories are no failure: a second call adds the new one only.
    Build(m_dir + "\\A\\B\\C\\file.txt");
    EXPECT_TRUE(IsDirectory(m_dir + "\\A\\B\\C"));
}

TEST_F(BuildPathTest, ForwardSlashesAndRunsOfSeparators)
{
    std::string forward = m_dir;
    for (char& c : forward)
        if (c == '\\')
            c = '/';
    Build(forward + "/S/T/file.txt");
    EXPECT_TRUE(IsDirectory(m_dir + "\\S\\T"));
    Build(m_dir + "\\\\U/\\V\\file.txt");
    EXPECT_TRUE(IsDirectory(m_dir + "\\U\\V"));
}

TEST_F(BuildPathTest, FileNamesAloneCreateNothing)
{
    ASSERT_TRUE(SetCurrentDirectoryA(m_dir.c_str()));
    const std::string rootBefore = List("C:");
    Build("file.txt");
    Build("\\file.txt");
    EXPECT_EQ("", List(m_dir));
    EXPECT_EQ(rootBefore, List("C:"));
}

TEST_F(BuildPathTest, DotComponentsAreSkipped)
{
    ASSERT_TRUE(CreateDirectoryA((m_dir + "\\work").c_str(), NULL));
    ASSERT_TRUE(SetCurrentDirectoryA((m_dir + "\\work").c_str()));
    Build("..\\data\\x.dat");
    EXPECT_TRUE(IsDirectory(m_dir + "\\data"));     // relative to the current directory
    EXPECT_EQ("", List(m_dir + "\\work"));

    Build(m_dir + "\\A\\.\\B\\f");
    EXPECT_TRUE(IsDirectory(m_dir + "\\A\\B"));
    EXPECT_EQ("B", List(m_dir + "\\A"));
}

// Only "." and ".." are skipped: a directory whose name begins with a dot is
// made like any other, so %MAINDIR%\.config\a.txt can be installed.
TEST_F(BuildPathTest, NamesBeginningWithADotAreCreated)
{
    Build(m_dir + "\\M\\.config\\a.txt");
    EXPECT_TRUE(IsDirectory(m_dir + "\\M\\.config"));
    EXPECT_EQ(".config", List(m_dir + "\\M"));
    Build(m_dir + "\\N\\..data\\.\\x\\f");
    EXPECT_TRUE(IsDirectory(m_dir + "\\N\\..data\\x"));
}

// The design's own example on the C: drive: the drive is skipped, C:\A and
// C:\A\B are made (and removed again unless they were there before).
TEST_F(BuildPathTest, OnTheDriveItself)
{
    const int hadA = IsDirectory("C:\\A");
    const int hadB = IsDirectory("C:\\A\\B");
    Build("C:\\A\\B\\file.txt");
    EXPECT_TRUE(IsDirectory("C:\\A"));
    EXPECT_TRUE(IsDirectory("C:\\A\\B"));
    if (!hadB)
        RemoveDirectoryA("C:\\A\\B");
    if (!hadA)
        RemoveDirectoryA("C:\\A");
    EXPECT_EQ(hadA, IsDirectory("C:\\A"));
}

// A path longer than the 255 characters of a row is not built at all.
TEST_F(BuildPathTest, LongerThanARowIsNotBuilt)
{
    ASSERT_TRUE(SetCurrentDirectoryA(m_dir.c_str()));
    const std::string dir(100, 'd');
    const std::string fits = dir + "\\" + dir + "\\" + std::string(255 - 202, 'f');
    ASSERT_EQ(255u, fits.size());
    Build(fits);
    EXPECT_TRUE(IsDirectory(m_dir + "\\" + dir + "\\" + dir));

    const std::string other(100, 'o');
    const std::string tooLong = other + "\\" + other + "\\" + std::string(256 - 202, 'f');
    Build(tooLong);
    EXPECT_FALSE(IsDirectory(m_dir + "\\" + other));
}

// The log has the line ends of text mode: every line, the last included,
// ends with CR LF; the reader drops the CR before each line feed.
TEST_F(BuildPathTest, InstallLogHasCrLfLineEnds)
{
    CInstallJournal journal;
    journal.Add(LogLine::CreateFolder, "C:\\MyApp");
    journal.Add(LogLine::CopyFile, "C:\\MyApp\\APP.EXE");
    journal.Add(LogLine::Application, "MyApp", "1.0");
    ASSERT_EQ(1, journal.WriteLog(m_dir.c_str()));

    const std::string path = m_dir + "\\install.log";
    std::string bytes;
    ASSERT_TRUE(testfile::ReadFileBytes(path, &bytes));
    EXPECT_EQ("Application MyApp 1.0\r\nCopyFile C:\\MyApp\\APP.EXE\r\nCreateFolder C:\\MyApp\r\n", bytes);

    char caption[512];
    EXPECT_EQ(1, ReadLogCaption(path.c_str(), caption, sizeof caption));
    EXPECT_STREQ("MyApp 1.0", caption);
    CStringArray read;
    ASSERT_EQ(1, ReadLogLines(path.c_str(), read));
    ASSERT_EQ(3, read.GetSize());
    EXPECT_STREQ("CopyFile C:\\MyApp\\APP.EXE", static_cast<const char*>(read[1]));
    EXPECT_STREQ("CreateFolder C:\\MyApp", static_cast<const char*>(read[2]));
}
