// Files the user had before an installation, on Win32: a target held open by
// another process without sharing, or one that a damaged body would have
// replaced, keeps its content and gets no CopyFile line; the platform calls
// the engine asks that of; and the install log read back whole when it holds
// the byte 0x1A, which Win32 text mode takes for the end of the file.
#include <gtest/gtest.h>

#include <windows.h>
#include <zlib.h>

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/InstallEngine.h"
#include "engine/InstallLog.h"
#include "platform/Platform.h"
#include "EngineFiles.h"

namespace {

using namespace enginetest;

const char kRoot[] = "C:\\ondrix-file-safety-test";

// A compressed body stamped 2010-01-02 03:04:06, local time.
std::string Body(const std::string& data, bool damage = false)
{
    const std::string stream = ZlibStream(data);
    return CompressedBodyOf(damage ? Damaged(stream) : stream, DosDate(2010, 1, 2), DosTime(3, 4, 6));
}

// Opened as another process would hold it: no sharing at all.
HANDLE HoldOpen(const std::string& path)
{
    return CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
}

class FileSafety : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RemoveTree(kRoot);
        ASSERT_TRUE(CreateDirectoryA(kRoot, NULL));
    }
    void TearDown() override
    {
        RemoveTree(kRoot);
        if (!m_package.empty())
            DeleteFileA(m_package.c_str());
    }

    void Attach(CProjectRecord& record, const std::string& bytes)
    {
        const std::string path = std::string(kRoot) + "-package.1";
        WriteFile(path, bytes);
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        record.m_stream.Attach(f);
        m_package = path;
    }
    std::string m_package;
};

TEST_F(FileSafety, PlatformCallsForReplacingAFile)
{
    const std::string dir = std::string(kRoot) + "\\p";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), NULL));
    const std::string file = dir + "\\old.txt";
    WriteFile(file, "old");
    EXPECT_EQ(1, PlatFileExists(file.c_str()));
    EXPECT_EQ(0, PlatFileExists(dir.c_str())) << "a directory is no file";
    EXPECT_EQ(0, PlatFileExists((dir + "\\missing.txt").c_str()));

    // A new empty file of a name of its own, each time another.
    char first[kPlatPathSize] = "Overwrite Me", second[kPlatPathSize] = "Overwrite Me";
    ASSERT_EQ(1, PlatMakeTempFile((dir + "\\").c_str(), first));
    ASSERT_EQ(1, PlatMakeTempFile(dir.c_str(), second));
    EXPECT_STRNE(first, second);
    EXPECT_EQ("", ReadFile(first));
    EXPECT_EQ("", ReadFile(second));
    EXPECT_EQ(3u, Names(dir).size());
    EXPECT_EQ(0, PlatMakeTempFile((dir + "\\missing").c_str(), first));

    // Held open without sharing: still there, and not replaced.
    WriteFile(first, "new");
    HANDLE held = HoldOpen(file);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(1, PlatFileExists(file.c_str()));
    EXPECT_EQ(nullptr, PlatOpenFile(file.c_str(), "rb"));
    EXPECT_EQ(0, PlatReplaceFile(first, file.c_str()));
    CloseHandle(held);
    EXPECT_EQ("old", ReadFile(file));

    EXPECT_EQ(1, PlatReplaceFile(first, file.c_str()));
    EXPECT_EQ("new", ReadFile(file));
    EXPECT_EQ("(missing)", ReadFile(first));
    EXPECT_EQ(0, PlatReplaceFile(second, dir.c_str())) << "a directory is not replaced";
}

// Under every mode that writes over an existing file: held open by another
// process, or the body damaged. The file keeps its content, no file is left
// beside it, no line is logged, and the next body is read from its place.
TEST_F(FileSafety, ExistingFileOutlivesARowThatCannotBeWritten)
{
    const std::string dir = std::string(kRoot) + "\\app";
    const std::string file = dir + "\\KEEP.DAT";
    for (bool damaged : {false, true}) {
        for (char mode : {'0', '1', '2', '3', ' '}) {
            SCOPED_TRACE(testing::Message() << (damaged ? "damaged body" : "held open") << ", mode '" << mode
                                            << "'");
            RemoveTree(dir);
            ASSERT_TRUE(CreateDirectoryA(dir.c_str(), NULL));
            WriteFile(file, "the user's own");
            // Older than the entry, so that modes '1' and '2' replace it.
            FILETIME old = {0, 0};
            SYSTEMTIME t = {1999, 1, 0, 1, 12, 0, 0, 0};
            SystemTimeToFileTime(&t, &old);
            HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            SetFileTime(h, nullptr, nullptr, &old);
            CloseHandle(h);

            HANDLE held = damaged ? INVALID_HANDLE_VALUE : HoldOpen(file);
            ASSERT_TRUE(damaged || held != INVALID_HANDLE_VALUE);
            CProjectRecord record;
            CInstallEngine engine(record);
            const std::string body = Body(std::string(30000, 'n'), damaged);
            Attach(record, body + Body("next"));
            std::string row = "0?" + file;
            row[1] = mode;
            EXPECT_EQ(0, engine.CopyCompressedFile(&row[0]));
            if (held != INVALID_HANDLE_VALUE)
                CloseHandle(held);
            EXPECT_EQ("the user's own", ReadFile(file));
            EXPECT_EQ(std::vector<std::string>{"KEEP.DAT"}, Names(dir));
            EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
            EXPECT_EQ(1, engine.m_journal.GetFailureCount());
            EXPECT_EQ(static_cast<long>(body.size()), ftell(record.m_stream.File()));
            std::string next = "00" + dir + "\\next.txt";
            EXPECT_EQ(1, engine.CopyCompressedFile(&next[0]));
            EXPECT_EQ("next", ReadFile(dir + "\\next.txt"));
            record.m_stream.Close();
        }
    }
}

// A whole body replaces the existing file in place: its content and stamp,
// nothing left beside it, the design's CopyFile line.
TEST_F(FileSafety, WholeBodyReplacesTheExistingFile)
{
    const std::string file = std::string(kRoot) + "\\FIRST.TXT";
    WriteFile(file, "earlier");
    CProjectRecord record;
    CInstallEngine engine(record);
    Attach(record, Body("replaced"));
    std::string row = "00" + file;
    EXPECT_EQ(1, engine.CopyCompressedFile(&row[0]));
    record.m_stream.Close();
    DeleteFileA(m_package.c_str());
    EXPECT_EQ("replaced", ReadFile(file));
    EXPECT_EQ(std::vector<std::string>{"FIRST.TXT"}, Names(kRoot));
    ASSERT_EQ(1, engine.m_journal.GetLines().GetSize());
    EXPECT_EQ("CopyFile " + file, std::string(engine.m_journal.GetLines()[0]));
    FILE* f = PlatOpenFile(file.c_str(), "rb");
    ASSERT_NE(nullptr, f);
    uint16_t date = 0, time = 0;
    EXPECT_EQ(1, PlatGetFileDosTime(f, &date, &time));
    fclose(f);
    EXPECT_EQ(((2010 - 1980) << 9) | (1 << 5) | 2, date);
    EXPECT_EQ((3 << 11) | (4 << 5) | 3, time);
}

// Written in text mode (CR LF) and read back: a 0x1A byte in the first line
// neither ends the log nor loses the lines behind it.
TEST_F(FileSafety, LogWithTheByte0x1AIsReadWhole)
{
    CInstallJournal written;
    written.AddRead("CreateFolder C:\\Hostile Log");
    written.AddRead("CopyFile C:\\Hostile Log\\a.txt");
    written.AddRead("Application Hostile\x1ALog 1.0");
    ASSERT_EQ(1, written.WriteLog(kRoot));
    const std::string path = std::string(kRoot) + "\\install.log";
    EXPECT_EQ("Application Hostile\x1ALog 1.0\r\nCopyFile C:\\Hostile Log\\a.txt\r\nCreateFolder C:\\Hostile Log\r\n",
              ReadFile(path));

    char caption[kLogLineSize] = "Overwrite Me";
    EXPECT_EQ(1, ReadLogCaption(path.c_str(), caption, sizeof caption));
    EXPECT_STREQ("Hostile\x1ALog 1.0", caption);
    CStringArray lines;
    ASSERT_EQ(1, ReadLogLines(path.c_str(), lines));
    ASSERT_EQ(3, lines.GetSize());
    EXPECT_STREQ("Application Hostile\x1ALog 1.0", lines[0]);
    EXPECT_STREQ("CopyFile C:\\Hostile Log\\a.txt", lines[1]);
    EXPECT_STREQ("CreateFolder C:\\Hostile Log", lines[2]);
}

}  // namespace
