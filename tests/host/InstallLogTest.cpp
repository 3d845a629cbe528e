// Install log: line formats, the written file, and reading it back.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ArrayLayout.h"
#include "tests/common/FileBytes.h"
#include "tests/common/ScratchDir.h"
#include "engine/InstallJournal.h"
#include "engine/InstallLog.h"
#include "platform/fake/FakePlatform.h"

namespace {

// A scratch directory, removed with what the test put in it.
class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_scratch.Make("installlog"));
        m_dir = m_scratch.Path();
    }
    void TearDown() override
    {
        fake::Reset();
        m_scratch.Remove();
    }
    // A directory in the scratch directory.
    std::string MakeDir(const std::string& name)
    {
        const std::string path = m_dir + "/" + name;
        mkdir(path.c_str(), 0755);
        return path;
    }
    std::string Path(const std::string& name) { return m_dir + "/" + name; }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = Path(name);
        EXPECT_TRUE(testfile::WriteFileBytes(path, bytes)) << path;
        return path;
    }
    static std::string ReadFile(const std::string& path) { return testfile::FileBytes(path); }

    testscratch::ScratchDir m_scratch;
    std::string m_dir;      // m_scratch's
};

struct ClassifyCase
{
    const char* line;
    LogLine kind;
    const char* operand;     // null for LogLine::Other
};

}  // namespace

TEST(LogLineFormats, KeywordsMatchFormats)
{
    for (int i = 0; i < kLogLineKinds; ++i) {
        const LogLineFormat& f = kLogLineFormats[i];
        EXPECT_EQ(static_cast<int>(strlen(f.keyword)), f.keywordLength) << f.keyword;
        EXPECT_EQ(0, strncmp(f.format, f.keyword, static_cast<size_t>(f.keywordLength))) << f.format;
    }
}

TEST(JournalAdd, FormatsEveryKind)
{
    CInstallJournal journal;
    EXPECT_EQ(1, journal.Add(LogLine::Application, "MyApp", "1.0"));
    EXPECT_EQ(1, journal.Add(LogLine::Run, "C:\\MyApp\\setup.exe"));
    EXPECT_EQ(1, journal.Add(LogLine::CreateFolder, "C:\\MyApp"));
    EXPECT_EQ(1, journal.Add(LogLine::CreateObject, "MyApp", "MyApp"));
    EXPECT_EQ(1, journal.Add(LogLine::CreateKey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp"));
    EXPECT_EQ(1, journal.Add(LogLine::CopyFile, "C:\\MyApp\\APP.EXE"));
    EXPECT_EQ(1, journal.Add(LogLine::Rename, "C:\\MyApp\\APP.EXE", "C:\\MyApp\\APP.bak"));
    const char* expected[] = {
        "Application MyApp 1.0",
        "Run C:\\MyApp\\setup.exe",
        "CreateFolder C:\\MyApp",
        "CreateObject MyApp\\MyApp.lnk",
        "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp",
        "CopyFile C:\\MyApp\\APP.EXE",
        "Rename \"C:\\MyApp\\APP.EXE\" \"C:\\MyApp\\APP.bak\"",
    };
    ASSERT_EQ(7, journal.GetCount());
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(expected[i], static_cast<const char*>(journal.GetLine(i)));
}

// A line holds at most 511 characters; a longer one is not added at all.
TEST(JournalAdd, LineThatDoesNotFitIsNotAdded)
{
    CInstallJournal journal;
    const std::string fits(kLogLineSize - 1 - 9, 'p');
    EXPECT_EQ(1, journal.Add(LogLine::CopyFile, fits.c_str()));
    ASSERT_EQ(1, journal.GetCount());
    EXPECT_EQ(kLogLineSize - 1, journal.GetLine(0).GetLength());

    const std::string tooLong(kLogLineSize - 1 - 9 + 1, 'p');
    EXPECT_EQ(0, journal.Add(LogLine::CopyFile, tooLong.c_str()));
    const std::string half(300, 'q');
    EXPECT_EQ(0, journal.Add(LogLine::Rename, half.c_str(), half.c_str()));
    EXPECT_EQ(0, journal.Add(LogLine::Other, "x"));
    EXPECT_EQ(1, journal.GetCount());
}

// The design's example installation, added in the order of the actions.
TEST_F(LogFileTest, ExampleInstallationWrittenNewestFirstAndReadBack)
{
    CInstallJournal journal;
    journal.Add(LogLine::CreateFolder, "C:\\MyApp");
    journal.Add(LogLine::CopyFile, "C:\\MyApp\\APP.EXE");
    journal.Add(LogLine::CreateKey, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp");
    journal.Add(LogLine::CreateFolder, "MyApp");
    journal.Add(LogLine::CreateObject, "MyApp", "MyApp");
    journal.Add(LogLine::Application, "MyApp", "1.0");

    // The log is opened through the platform layer, which turns '\' into '/'.
    const std::string destDir = MakeDir("MyApp");
    const std::string logPath = Path("MyApp/install.log");
    ASSERT_EQ(1, journal.WriteLog(destDir.c_str()));
    EXPECT_EQ("Application MyApp 1.0\n"
              "CreateObject MyApp\\MyApp.lnk\n"
              "CreateFolder MyApp\n"
              "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp\n"
              "CopyFile C:\\MyApp\\APP.EXE\n"
              "CreateFolder C:\\MyApp\n",
              ReadFile(logPath));

    char caption[kLogLineSize] = "Overwrite Me";
    EXPECT_EQ(1, ReadLogCaption(logPath.c_str(), caption, sizeof caption));
    EXPECT_STREQ("MyApp 1.0", caption);

    CStringArray read;
    ASSERT_EQ(1, ReadLogLines(logPath.c_str(), read));
    const ClassifyCase expected[] = {
        {"Application MyApp 1.0", LogLine::Other, nullptr},
        {"CreateObject MyApp\\MyApp.lnk", LogLine::CreateObject, "MyApp\\MyApp.lnk"},
        {"CreateFolder MyApp", LogLine::CreateFolder, "MyApp"},
        {"CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp", LogLine::CreateKey,
         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp"},
        {"CopyFile C:\\MyApp\\APP.EXE", LogLine::CopyFile, "C:\\MyApp\\APP.EXE"},
        {"CreateFolder C:\\MyApp", LogLine::CreateFolder, "C:\\MyApp"},
    };
    ASSERT_EQ(6, read.GetSize());
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(expected[i].line, static_cast<const char*>(read[i]));
        const char* operand = "sentinel";
        EXPECT_EQ(expected[i].kind, ClassifyLogLine(read[i], &operand));
        if (expected[i].operand)
            EXPECT_STREQ(expected[i].operand, operand);
        else
            EXPECT_EQ(nullptr, operand);
    }
    // The Programs folder title and the destination directory.
    EXPECT_EQ(0, IsFullLogPath("MyApp"));
    EXPECT_EQ(1, IsFullLogPath("C:\\MyApp"));
}

// A Windows-1252 package's log in a run that works in UTF-8: its lines go
// out in Windows-1252 where they can, and a reader in UTF-8 takes both.
TEST_F(LogFileTest, Windows1252LinesGoOutAsTheyWereAndComeBackInUtf8)
{
    fake::SetCodePage(65001);
    CInstallJournal journal;
    journal.SetNarrowLines(1);
    journal.Add(LogLine::CreateFolder, "C:\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9");        // Юрий
    journal.Add(LogLine::CopyFile, "C:\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9\\\xC3\x89t\xC3\xA9.txt");
    journal.Add(LogLine::Application, "Caf\xC3\xA9", "1.0");
    const std::string destDir = MakeDir("Narrow");
    const std::string logPath = Path("Narrow/install.log");
    ASSERT_EQ(1, journal.WriteLog(destDir.c_str()));
    // The Application line is today's bytes; a line with Cyrillic cannot be.
    EXPECT_EQ("Application Caf\xE9 1.0\n"
              "CopyFile C:\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9\\\xC3\x89t\xC3\xA9.txt\n"
              "CreateFolder C:\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9\n",
              ReadFile(logPath));

    CStringArray read;
    ASSERT_EQ(1, ReadLogLines(logPath.c_str(), read));
    ASSERT_EQ(3, read.GetSize());
    EXPECT_STREQ("Application Caf\xC3\xA9 1.0", static_cast<const char*>(read[0]));
    EXPECT_STREQ("CopyFile C:\\\xD0\xAE\xD1\x80\xD0\xB8\xD0\xB9\\\xC3\x89t\xC3\xA9.txt", static_cast<const char*>(read[1]));
    char caption[kLogLineSize] = "Overwrite Me";
    EXPECT_EQ(1, ReadLogCaption(logPath.c_str(), caption, sizeof caption));
    EXPECT_STREQ("Caf\xC3\xA9 1.0", caption);

    // Where the system keeps Windows-1252 the lines stay as they are read.
    fake::SetCodePage(1252);
    read.RemoveAll();
    ASSERT_EQ(1, ReadLogLines(logPath.c_str(), read));
    EXPECT_STREQ("Application Caf\xE9 1.0", static_cast<const char*>(read[0]));

    // Without narrowing, the lines are the run's UTF-8.
    journal.SetNarrowLines(0);
    ASSERT_EQ(1, journal.WriteLog(destDir.c_str()));
    EXPECT_EQ(0u, ReadFile(logPath).find("Application Caf\xC3\xA9 1.0\n"));
}

TEST_F(LogFileTest, WriteFailsWhenTheFileCannotBeCreated)
{
    CInstallJournal journal;
    journal.Add(LogLine::Application, "MyApp", "1.0");
    const std::string missingDir = m_dir + "/no/such";   // "…/no/such/install.log" has no directory
    EXPECT_EQ(0, journal.WriteLog(missingDir.c_str()));
    const std::string tooLong(600, 'd');
    EXPECT_EQ(0, journal.WriteLog(tooLong.c_str()));
}

// The platform's faults reach the log: a disk that takes no byte more, or a
// log held open by another program, is a log not written.
TEST_F(LogFileTest, WriteFailsWhenThePlatformRefusesTheFile)
{
    CInstallJournal journal;
    journal.Add(LogLine::CreateFolder, "C:\\MyApp");
    journal.Add(LogLine::Application, "MyApp", "1.0");
    const std::string destDir = MakeDir("full");
    Path("full/install.log");
    const std::string logPath = destDir + "\\install.log";   // as the log writer names it
    for (long limit : {0L, 10L}) {
        SCOPED_TRACE(limit);
        fake::Reset();
        fake::SetWriteLimit(logPath, limit);
        EXPECT_EQ(0, journal.WriteLog(destDir.c_str()));
    }
    fake::Reset();
    fake::HoldOpen(logPath);
    EXPECT_EQ(0, journal.WriteLog(destDir.c_str()));
    char caption[64];
    EXPECT_EQ(0, ReadLogCaption(logPath.c_str(), caption, sizeof caption));
    CStringArray read;
    EXPECT_EQ(0, ReadLogLines(logPath.c_str(), read));
    // Let go, the same call writes it.
    fake::Reset();
    EXPECT_EQ(1, journal.WriteLog(destDir.c_str()));
    EXPECT_EQ(1, ReadLogLines(logPath.c_str(), read));
    EXPECT_EQ(2, read.GetSize());
}

TEST_F(LogFileTest, EmptyListWritesAnEmptyFile)
{
    CInstallJournal journal;
    const std::string logPath = Path("d/install.log");
    EXPECT_EQ(1, journal.WriteLog(MakeDir("d").c_str()));
    EXPECT_EQ("", ReadFile(logPath));
}

TEST_F(LogFileTest, CaptionRule)
{
    struct CaptionCase
    {
        const char* name;
        std::string bytes;
        int fromLog;
        const char* caption;
    };
    const CaptionCase cases[] = {
        {"application line", "Application MyApp 1.0\nCreateFolder C:\\MyApp\n", 1, "MyApp 1.0"},
        {"keyword case differs", "application MyApp 1.0\n", 0, "Ondrix"},
        {"no line end", "Application MyApp 1.0", 1, "MyApp 1.0"},
        {"only the keyword", "Application \n", 1, ""},
        {"keyword without its space", "ApplicationMyApp\n", 0, "Ondrix"},
        {"other first line", "CopyFile C:\\X.TXT\nApplication MyApp 1.0\n", 0, "Ondrix"},
        {"empty log", "", 0, "Ondrix"},
        {"empty first line", "\nApplication MyApp 1.0\n", 0, "Ondrix"},
        {"CR LF line end", "Application MyApp 1.0\r\nCreateFolder C:\\MyApp\r\n", 1, "MyApp 1.0"},
        {"byte 0x1A in the product", "Application My\x1A" "App 1.0\r\n", 1, "My\x1A" "App 1.0"},
    };
    int n = 0;
    for (const CaptionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = WriteFile("caption" + std::to_string(n++) + ".log", c.bytes);
        char caption[kLogLineSize] = "Overwrite Me";
        EXPECT_EQ(c.fromLog, ReadLogCaption(path.c_str(), caption, sizeof caption));
        EXPECT_STREQ(c.caption, caption);
    }
    char caption[kLogLineSize] = "Overwrite Me";
    EXPECT_EQ(0, ReadLogCaption((m_dir + "/missing.log").c_str(), caption, sizeof caption));
    EXPECT_STREQ("Ondrix", caption);
}

// The first line is read with the 511-byte limit; the caption buffer bounds
// the copy.
TEST_F(LogFileTest, CaptionIsBounded)
{
    const std::string path = WriteFile("long.log", "Application " + std::string(600, 'n') + "\n");
    char caption[kLogLineSize];
    EXPECT_EQ(1, ReadLogCaption(path.c_str(), caption, sizeof caption));
    EXPECT_EQ(std::string(510 - 12, 'n'), caption);

    char small[6] = "XXXXX";
    const std::string app = WriteFile("app.log", "Application MyApp 1.0\n");
    EXPECT_EQ(1, ReadLogCaption(app.c_str(), small, 4));
    EXPECT_STREQ("MyA", small);
    EXPECT_EQ('X', small[4]);
}

TEST(ClassifyLogLine, Table)
{
    const ClassifyCase cases[] = {
        {"copyfile C:\\X.TXT", LogLine::CopyFile, "C:\\X.TXT"},
        {"COPYFILE C:\\X.TXT", LogLine::CopyFile, "C:\\X.TXT"},
        {"CopyFile ", LogLine::CopyFile, ""},
        {"createFOLDER \\Temp\\x", LogLine::CreateFolder, "\\Temp\\x"},
        {"CreateObject  two spaces", LogLine::CreateObject, " two spaces"},
        {"createkey SOFTWARE\\x", LogLine::CreateKey, "SOFTWARE\\x"},
        {"RENAME \"a\" \"b\"", LogLine::Rename, "\"a\" \"b\""},
        {"CopyFile", LogLine::Other, nullptr},
        {"CopyFileX C:\\a", LogLine::Other, nullptr},
        {"Run C:\\MyApp\\setup.exe", LogLine::Other, nullptr},
        {"Application MyApp 1.0", LogLine::Other, nullptr},
        {" CopyFile C:\\a", LogLine::Other, nullptr},
        {"CreateFolder\tC:\\a", LogLine::Other, nullptr},
        {"", LogLine::Other, nullptr},
    };
    for (const ClassifyCase& c : cases) {
        SCOPED_TRACE(c.line);
        const char* operand = "sentinel";
        EXPECT_EQ(c.kind, ClassifyLogLine(c.line, &operand));
        if (c.operand)
            EXPECT_STREQ(c.operand, operand);
        else
            EXPECT_EQ(nullptr, operand);
    }
    EXPECT_EQ(LogLine::CopyFile, ClassifyLogLine("copyfile x"));
}

TEST(IsFullLogPath, Table)
{
    struct { const char* operand; int full; } cases[] = {
        {"C:\\MyApp", 1}, {"c:", 1}, {"\\Temp", 1}, {"\\\\server\\share", 1},
        {"MyApp", 0}, {"My Folder\\Sub", 0}, {"1:\\x", 0}, {":x", 0}, {"/x", 0}, {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.full, IsFullLogPath(c.operand)) << c.operand;
}

TEST(SplitRenameLine, Table)
{
    struct RenameCase
    {
        const char* line;
        int ok;
        const char* earlier;
        const char* backup;
    };
    const RenameCase cases[] = {
        {"Rename \"C:\\MyApp\\APP.EXE\" \"C:\\MyApp\\APP.bak\"", 1, "C:\\MyApp\\APP.EXE", "C:\\MyApp\\APP.bak"},
        {"Rename \"C:\\My App\\a b.exe\" \"C:\\My App\\a b.bak\"", 1, "C:\\My App\\a b.exe", "C:\\My App\\a b.bak"},
        {"Rename \"a\" \"b\" \"c\"", 1, "a", "b"},
        {"Rename \"a\"\"\" \"b\"", 1, "a", "b"},        // the empty piece between two quotes is dropped
        {"Rename \"a\"", 0, nullptr, nullptr},
        {"Rename \"a\" \"\"", 0, nullptr, nullptr},
        {"Rename \"\" \"b\"", 0, nullptr, nullptr},
        {"Rename \"a\"\"b\"", 0, nullptr, nullptr},      // no blank piece: only three pieces
        {"Rename a b", 0, nullptr, nullptr},
        {"Rename ", 0, nullptr, nullptr},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.line);
        char earlier[kLogLineSize] = "Overwrite Me";
        char backup[kLogLineSize] = "Overwrite Me";
        EXPECT_EQ(c.ok, SplitRenameLine(c.line, earlier, backup, sizeof earlier));
        if (c.ok) {
            EXPECT_STREQ(c.earlier, earlier);
            EXPECT_STREQ(c.backup, backup);
        }
    }
}

TEST(SplitRenameLine, PieceThatDoesNotFitIsRefused)
{
    char earlier[8] = "XXXXXXX";
    char backup[8] = "XXXXXXX";
    EXPECT_EQ(1, SplitRenameLine("Rename \"1234567\" \"abcdefg\"", earlier, backup, 8));
    EXPECT_STREQ("1234567", earlier);
    EXPECT_STREQ("abcdefg", backup);
    EXPECT_EQ(0, SplitRenameLine("Rename \"12345678\" \"a\"", earlier, backup, 8));
    EXPECT_EQ(0, SplitRenameLine("Rename \"a\" \"12345678\"", earlier, backup, 8));
}

TEST(SplitRenameLine, RoundTripThroughTheWriter)
{
    CInstallJournal journal;
    ASSERT_EQ(1, journal.Add(LogLine::Rename, "C:\\Program Files\\My App\\APP.EXE", "C:\\Program Files\\My App\\APP.bak"));
    EXPECT_EQ(LogLine::Rename, ClassifyLogLine(journal.GetLine(0)));
    char earlier[kLogLineSize], backup[512];
    ASSERT_EQ(1, SplitRenameLine(journal.GetLine(0), earlier, backup, sizeof earlier));
    EXPECT_STREQ("C:\\Program Files\\My App\\APP.EXE", earlier);
    EXPECT_STREQ("C:\\Program Files\\My App\\APP.bak", backup);
}

// Lines are read 510 characters at a time: a longer line arrives in pieces,
// and a line of exactly 510 leaves its line end for an empty line of its own.
TEST_F(LogFileTest, LongLinesArriveInPieces)
{
    const std::string l510(510, 'a');
    const std::string l511 = std::string(510, 'b') + "c";
    std::string l2000;
    for (int i = 0; i < 2000; ++i)
        l2000 += static_cast<char>('0' + i % 10);
    const std::string path = WriteFile("long.log", l510 + "\n" + l511 + "\n" + l2000 + "\nCopyFile C:\\last.txt");

    CStringArray lines;
    ASSERT_EQ(1, ReadLogLines(path.c_str(), lines));
    const std::string expected[] = {
        l510, "",
        std::string(510, 'b'), "c",
        l2000.substr(0, 510), l2000.substr(510, 510), l2000.substr(1020, 510), l2000.substr(1530),
        "CopyFile C:\\last.txt",    // the last line needs no line end
    };
    ASSERT_EQ(9, lines.GetSize());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(expected[i], std::string(lines[i])) << i;
}

// A log of 100,000 lines is read in time linear in its lines: the list grows
// by its own size (four slots at a time, such a log took minutes).
// The log is read as bytes: a byte 0x1A (which Win32 text mode takes for the
// end of the file) is kept and the lines behind it are read, while a CR
// directly before a line feed goes as text mode would drop it. A lone CR
// stays. The 510-character limit counts a CR LF as one character, as in
// text mode: 509 characters and CR LF are one line, 510 and CR LF leave an
// empty line.
TEST_F(LogFileTest, LogIsReadAsBytesWithCrLfLineEnds)
{
    const std::string l509(509, 'a'), l510(510, 'b');
    const std::string path = WriteFile("bytes.log",
                                       "Application Hostile\x1ALog 1.0\r\n"
                                       "CopyFile C:\\a.txt\r\n"
                                       "\x1A\r\n"
                                       "Run lone\rCR\r\r\n" +
                                           l509 + "\r\n" + l510 + "\r\n" +
                                           "CopyFile C:\\last.txt\r");
    CStringArray lines;
    ASSERT_EQ(1, ReadLogLines(path.c_str(), lines));
    const std::vector<std::string> expected = {
        "Application Hostile\x1ALog 1.0", "CopyFile C:\\a.txt", "\x1A", "Run lone\rCR\r", l509, l510, "",
        "CopyFile C:\\last.txt\r",
    };
    std::vector<std::string> read;
    for (int i = 0; i < lines.GetSize(); ++i)
        read.push_back(static_cast<const char*>(lines[i]));
    EXPECT_EQ(expected, read);
}

TEST_F(LogFileTest, LongLogIsReadWithAListThatGrowsInProportion)
{
    const int kLines = 100000;
    std::string text;
    for (int i = 0; i < kLines; ++i)
        text += "CopyFile C:\\MyApp\\F" + std::to_string(i) + ".TXT\n";
    const std::string path = WriteFile("long.log", text);

    CStringArray lines;
    ASSERT_EQ(1, ReadLogLines(path.c_str(), lines));
    ASSERT_EQ(kLines, lines.GetSize());
    EXPECT_STREQ("CopyFile C:\\MyApp\\F0.TXT", static_cast<const char*>(lines[0]));
    EXPECT_STREQ("CopyFile C:\\MyApp\\F65536.TXT", static_cast<const char*>(lines[65536]));
    EXPECT_STREQ("CopyFile C:\\MyApp\\F99999.TXT", static_cast<const char*>(lines[kLines - 1]));
    EXPECT_TRUE(GrewInProportion(LayoutOf(lines)));
}

TEST_F(LogFileTest, EmptyAndMissingLogs)
{
    CStringArray lines;
    const std::string empty = WriteFile("empty.log", "");
    EXPECT_EQ(1, ReadLogLines(empty.c_str(), lines));
    EXPECT_EQ(0, lines.GetSize());
    EXPECT_EQ(0, ReadLogLines((m_dir + "/missing.log").c_str(), lines));
    EXPECT_EQ(0, lines.GetSize());

    // Empty lines are kept (each costs the uninstaller one step) and a Run line
    // is read but passed over.
    const std::string blank = WriteFile("blank.log", "\n\nRun C:\\x.exe\n");
    ASSERT_EQ(1, ReadLogLines(blank.c_str(), lines));
    ASSERT_EQ(3, lines.GetSize());
    EXPECT_STREQ("", static_cast<const char*>(lines[0]));
    EXPECT_EQ(LogLine::Other, ClassifyLogLine(lines[2]));
}
