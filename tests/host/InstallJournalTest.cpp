// The install journal: entries with their kinds and operands, failures with
// theirs, and one rendering for the file and its check value.
#include "EngineFixture.h"

#include <set>

#include "engine/InstallJournal.h"
#include "engine/LogSeal.h"
#include "stub/FailureText.h"

namespace enginetest {
namespace {

using InstallJournal = EngineTest;

// Entries are numbered from 0 in the order they were added, and the operand is the line without
// its keyword and space. Two arguments come back joined as the line format joins them: "MyApp" and
// "Tool" give "MyApp\Tool.lnk", while a rename keeps the quotes around both paths.
TEST(InstallJournalEntries, KindAndOperandOfEveryEntry)
{
    CInstallJournal journal;
    journal.Add(LogLine::Application, "MyApp", "1.0");
    journal.Add(LogLine::Run, "early");
    journal.Add(LogLine::CreateFolder, "C:\\MyApp");
    journal.Add(LogLine::CreateObject, "MyApp", "Tool");
    journal.Add(LogLine::CreateKey, "SOFTWARE\\X");
    journal.Add(LogLine::CopyFile, "C:\\MyApp\\APP.EXE");
    journal.Add(LogLine::Rename, "C:\\MyApp\\A.TXT", "C:\\MyApp\\A.bak");
    const struct
    {
        LogLine kind;
        const char* operand;
    } expected[] = {
        {LogLine::Application, "MyApp 1.0"},
        {LogLine::Run, "early"},
        {LogLine::CreateFolder, "C:\\MyApp"},
        {LogLine::CreateObject, "MyApp\\Tool.lnk"},
        {LogLine::CreateKey, "SOFTWARE\\X"},
        {LogLine::CopyFile, "C:\\MyApp\\APP.EXE"},
        {LogLine::Rename, "\"C:\\MyApp\\A.TXT\" \"C:\\MyApp\\A.bak\""},
    };
    ASSERT_EQ(7, journal.GetCount());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].kind, journal.GetKind(i));
        EXPECT_STREQ(expected[i].operand, journal.GetOperand(i));
    }
}

// An earlier log's lines keep their text; their kinds are read as the
// uninstaller reads them, the lines it passes over by their keywords.
TEST(InstallJournalEntries, ReadLinesKeepTheirTextAndGetTheirKind)
{
    // Keywords match without regard to case but need the space behind them, so "Runner" is Other
    // although it begins with "Run". The operand checks at the end pick rows 0 and 5 by number; a
    // row inserted before them shifts both.
    const struct
    {
        const char* line;
        LogLine kind;
    } cases[] = {
        {"copyfile C:\\X.TXT", LogLine::CopyFile},
        {"CREATEFOLDER Menu", LogLine::CreateFolder},
        {"application MyApp 1.0", LogLine::Application},
        {"Run setup.exe", LogLine::Run},
        {"Rename \"a\" \"b\"", LogLine::Rename},
        {"Runner", LogLine::Other},
        {"", LogLine::Other},
    };
    CInstallJournal journal;
    for (const auto& c : cases)
        journal.AddRead(c.line);
    ASSERT_EQ(7, journal.GetCount());
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_STREQ(cases[i].line, journal.GetLine(i));
        EXPECT_EQ(cases[i].kind, journal.GetKind(i));
        // The journal and the free function must agree on the kind. ClassifyLogLine is a different
        // reading: it gives Other for Run and Application lines.
        EXPECT_EQ(cases[i].kind, ReadLogLineKind(cases[i].line));
    }
    // A line without a known keyword has a null operand, not an empty one, so callers must test
    // for null before using it as text.
    EXPECT_EQ(nullptr, journal.GetOperand(5));
    EXPECT_STREQ("C:\\X.TXT", journal.GetOperand(0));
}

TEST(InstallJournalEntries, WithdrawTakesBackOneEntry)
{
    CInstallJournal journal;
    journal.Add(LogLine::CreateFolder, "C:\\MyApp");
    journal.Add(LogLine::Rename, "C:\\MyApp\\A.TXT", "C:\\MyApp\\A.bak");
    journal.Add(LogLine::CopyFile, "C:\\MyApp\\B.TXT");
    // The entry behind the withdrawn one moves down: CopyFile, added as number 2, is number 1
    // afterwards.
    journal.Withdraw(1);
    // Two entries are left, so index 5 is past the end; the call must leave the list as it is.
    journal.Withdraw(5);
    ASSERT_EQ(2, journal.GetCount());
    EXPECT_EQ(LogLine::CreateFolder, journal.GetKind(0));
    EXPECT_EQ(LogLine::CopyFile, journal.GetKind(1));
}

// The rendering is made again after every change: a log written, then
// grown or shrunk, is written and sealed as it stands now.
TEST_F(InstallJournal, WriteAndCheckValueFollowEveryChange)
{
    // WriteLog does not create the directory it writes into, so it has to be there first.
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    CInstallJournal journal;
    journal.Add(LogLine::CreateFolder, "C:\\MyApp");
    char check[kLogCheckSize];
    ASSERT_EQ(1, journal.WriteLog("C:\\MyApp"));
    ASSERT_EQ(1, journal.HashLog(check));
    EXPECT_EQ("CreateFolder C:\\MyApp\n", ReadFile("C:/MyApp/install.log"));
    // Copied into a string because the next HashLog call overwrites the buffer.
    const std::string first = check;

    journal.Add(LogLine::Application, "MyApp", "1.0");
    // Taken before the file is written again: the value comes from the entries in memory, while
    // the log on disk still holds the single old line.
    ASSERT_EQ(1, journal.HashLog(check));
    EXPECT_NE(first, check);
    ASSERT_EQ(1, journal.WriteLog("C:\\MyApp"));
    EXPECT_EQ("Application MyApp 1.0\nCreateFolder C:\\MyApp\n", ReadFile("C:/MyApp/install.log"));
    char fileCheck[kLogCheckSize];
    // Hashing the file's bytes must give the journal's own value, or a log just written would not
    // match the value kept for it.
    ASSERT_EQ(1, HashLogFile("C:\\MyApp\\install.log", fileCheck));
    EXPECT_STREQ(fileCheck, check);

    // Indexes follow the order of adding, not the order in the file: number 1 is the Application
    // line, which the file shows first.
    journal.Withdraw(1);
    ASSERT_EQ(1, journal.WriteLog("C:\\MyApp"));
    EXPECT_EQ("CreateFolder C:\\MyApp\n", ReadFile("C:/MyApp/install.log"));
    ASSERT_EQ(1, journal.HashLog(check));
    // The value depends on the lines alone, so with the same single entry left the first value
    // returns.
    EXPECT_EQ(first, check);
}

TEST(InstallJournalFailures, KindAndPathOfEveryFailure)
{
    CInstallJournal journal;
    // Casting a counter to the enum needs the kinds to run from 0 without gaps up to
    // kInstallFailureKinds.
    for (int kind = 0; kind < kInstallFailureKinds; ++kind)
        journal.AddFailure(static_cast<InstallFailure>(kind), ("C:\\F" + std::to_string(kind)).c_str());
    // A kind already recorded, now with an empty path, is kept as a further failure and not
    // merged, hence the count of one more than the kinds.
    journal.AddFailure(InstallFailure::NotInstalled, "");
    ASSERT_EQ(kInstallFailureKinds + 1, journal.GetFailureCount());
    for (int kind = 0; kind < kInstallFailureKinds; ++kind) {
        EXPECT_EQ(static_cast<InstallFailure>(kind), journal.GetFailureKind(kind));
        EXPECT_EQ("C:\\F" + std::to_string(kind), journal.GetFailurePath(kind));
    }
    EXPECT_EQ(InstallFailure::NotInstalled, journal.GetFailureKind(kInstallFailureKinds));
    EXPECT_STREQ("", journal.GetFailurePath(kInstallFailureKinds));
}

// The installer names a failure by its path and, for the log's own
// troubles, what went wrong in brackets: one distinct text per kind.
TEST(InstallerFailureTexts, EveryKindHasItsText)
{
    std::set<std::string> suffixes;
    for (int kind = 0; kind < kInstallFailureKinds; ++kind) {
        SCOPED_TRACE(kind);
        // Checked first because building a std::string from a null pointer is undefined.
        ASSERT_NE(nullptr, FailureSuffix(static_cast<InstallFailure>(kind)));
        const std::string suffix = FailureSuffix(static_cast<InstallFailure>(kind));
        CString text("C:\\MyApp\\install.log");
        AppendFailure(text, static_cast<InstallFailure>(kind), "");
        EXPECT_EQ("C:\\MyApp\\install.log" + suffix, static_cast<const char*>(text));
        // These two kinds add nothing to the path. They leave the loop early, since their shared
        // empty suffix would fail the bracket checks and the test for distinct texts.
        const bool pathAlone = kind == static_cast<int>(InstallFailure::NotInstalled) ||
                               kind == static_cast<int>(InstallFailure::LogNotWritten);
        if (pathAlone) {
            EXPECT_EQ("", suffix);
            continue;
        }
        EXPECT_EQ(0u, suffix.find(" ("));
        EXPECT_EQ(')', suffix.back());
        // The second member of insert's result is false when the set already holds the text, so
        // two kinds sharing a suffix fail here.
        EXPECT_TRUE(suffixes.insert(suffix).second) << suffix;
    }
}

}  // namespace
}  // namespace enginetest
