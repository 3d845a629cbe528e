// The uninstaller on its own: each case writes an install log (and the
// things it names) directly, starts zaprem from the Windows directory with
// "<zaprem.exe> <log path>" as the whole command line, as the system's
// software-removal facility does, and checks what is left.
#include "Security.h"
#include "ZapremDriver.h"

#include "uninstaller/RemovalText.h"
#include "uninstaller/resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gd;
using namespace zt;

namespace {

const char kConfirmText[] = "Are you sure you want to remove this application and all its components?";
const char kDoneText[] = "Uninstall successfull!";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zaprem Test";

// zaprem.exe in the Windows directory, where the installer puts it.
std::string g_zaprem;
std::string g_noTemplate;

class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        g_zaprem = WindowsDir() + "\\zaprem.exe";
        g_noTemplate = WindowsDir() + "\\zaprem_notemplate.exe";
        ASSERT_TRUE(CopyFileA(WinePath(ZAPREM_EXE).c_str(), g_zaprem.c_str(), FALSE));
        ASSERT_TRUE(CopyFileA(WinePath(ZAPREM_NOTEMPLATE_EXE).c_str(), g_noTemplate.c_str(), FALSE));
        ASSERT_TRUE(SkipWindowManagerWaits("zaprem.exe"));
        ASSERT_TRUE(SkipWindowManagerWaits("zaprem_notemplate.exe"));
        ASSERT_FALSE(ProgramsFolder().empty()) << "no Programs shell folder in the prefix";
    }
    void TearDown() override
    {
        DeleteFileA(g_zaprem.c_str());
        DeleteFileA(g_noTemplate.c_str());
    }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new Environment);

// Each case works in its own directory, whose path has spaces in it.
class Zaprem : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = TempDir() + "\\zaprem tests\\" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        RemoveTree(m_dir);
        m_dest = m_dir + "\\My App";
        m_log = m_dest + "\\install.log";
        m_programsDir = ProgramsFolder() + "\\Zaprem Test";
        RemoveTree(m_programsDir);
        DeleteRegTree(HKEY_LOCAL_MACHINE, kProductKey);
        ASSERT_TRUE(MakeDirs(m_dest));
    }
    void TearDown() override
    {
        RemoveTree(m_dir);
        RemoveTree(m_programsDir);
        DeleteRegTree(HKEY_LOCAL_MACHINE, kProductKey);
    }

    std::string Command(const std::string& log) const { return g_zaprem + " " + log; }

    // What one installation of "Zaprem Test 1.0" leaves: a file, the
    // destination, a Start-menu folder with a shortcut, the product's key.
    void MakeInstallation()
    {
        ASSERT_TRUE(WriteFileBytes(m_dest + "\\APP.EXE", "new program"));
        ASSERT_TRUE(MakeDirs(m_programsDir));
        ShortcutInfo link;
        link.target = m_dest + "\\APP.EXE";
        link.description = "MyApp";
        ASSERT_TRUE(WriteShortcut(m_programsDir + "\\MyApp.lnk", link));
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, kProductKey, &key));
        RegSetValueExA(key, "DisplayName", 0, REG_SZ, (const BYTE*)"Zaprem Test 1.0", 16);
        RegCloseKey(key);
    }
    // Its log, in the order the installer writes it.
    std::vector<std::string> InstallationLog() const
    {
        return {"Application Zaprem Test 1.0",
                "CreateObject Zaprem Test\\MyApp.lnk",
                "CreateFolder Zaprem Test",
                std::string("CreateKey ") + kProductKey,
                "CopyFile " + m_dest + "\\APP.EXE",
                "CreateFolder " + m_dest};
    }
    bool InstallationIntact() const
    {
        return FileExists(m_dest + "\\APP.EXE") && FileExists(m_programsDir + "\\MyApp.lnk") &&
               RegKeyExists(HKEY_LOCAL_MACHINE, kProductKey);
    }

    std::string m_dir;
    std::string m_dest;
    std::string m_log;
    std::string m_programsDir;
};

TEST_F(Zaprem, NoLeavesEverythingAndTheLog)
{
    ASSERT_NO_FATAL_FAILURE(MakeInstallation());
    ASSERT_TRUE(WriteLog(m_log, InstallationLog()));
    const std::string logBefore = gd::FileBytes(m_log, "");
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDNO, &run));
    EXPECT_EQ(kConfirmText, run.confirm.text);
    EXPECT_EQ("Zaprem Test 1.0", run.confirm.caption);
    EXPECT_EQ((std::vector<int>{IDYES, IDNO}), run.confirm.buttons);
    EXPECT_FALSE(run.progressBeforeAnswer);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(InstallationIntact());
    EXPECT_TRUE(DirExists(m_dest));
    EXPECT_EQ(logBefore, gd::FileBytes(m_log, ""));
}

// The installer's log undone from the top: the shortcut before its folder,
// the file before the destination, so that every directory is empty when
// its line comes. Each of them gone shows the order.
TEST_F(Zaprem, YesUndoesTheInstallationAndDeletesTheLog)
{
    ASSERT_NO_FATAL_FAILURE(MakeInstallation());
    ASSERT_TRUE(WriteLog(m_log, InstallationLog()));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_EQ("Ondrix", run.closing.caption);
    EXPECT_EQ(std::vector<int>{IDOK}, run.closing.buttons);
    EXPECT_EQ(0u, run.exitCode);

    EXPECT_FALSE(FileExists(m_dest + "\\APP.EXE"));
    EXPECT_FALSE(DirExists(m_dest));
    EXPECT_FALSE(FileExists(m_programsDir + "\\MyApp.lnk"));
    EXPECT_FALSE(DirExists(m_programsDir));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(FileExists(m_log));
    // Never removed: the parent key, the program itself, the Programs folder.
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_TRUE(FileExists(g_zaprem));
    EXPECT_TRUE(DirExists(ProgramsFolder()));

    // The progress window is hidden before the closing message; it shows
    // the last line that set texts.
    ASSERT_TRUE(run.progress.found);
    EXPECT_FALSE(run.progress.shown);
    EXPECT_EQ("Installing", run.progress.caption);
    EXPECT_EQ("Removing directory:", run.progress.line1);
    EXPECT_EQ(m_dest, run.progress.line2);
    EXPECT_EQ("100%", run.progress.percent);
}

// Lines are undone strictly in file order: a directory whose line comes
// before the line of the file in it is not empty at its turn and stays.
TEST_F(Zaprem, LinesAreUndoneInFileOrder)
{
    ASSERT_NO_FATAL_FAILURE(MakeInstallation());
    ASSERT_TRUE(WriteLog(m_log, {"Application Zaprem Test 1.0",
                                 "CreateFolder Zaprem Test",
                                 "CreateObject Zaprem Test\\MyApp.lnk",
                                 "CreateFolder " + m_dest,
                                 "CopyFile " + m_dest + "\\APP.EXE"}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_FALSE(FileExists(m_programsDir + "\\MyApp.lnk"));
    EXPECT_TRUE(DirExists(m_programsDir));
    EXPECT_FALSE(FileExists(m_dest + "\\APP.EXE"));
    EXPECT_TRUE(DirExists(m_dest));
}

// CopyFile then Rename for the same path: the installed file goes first,
// then the backup gets its old name back.
TEST_F(Zaprem, RenameGivesTheBackupItsOldName)
{
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\APP.EXE", "installed"));
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\APP.bak", "the user's own"));
    ASSERT_TRUE(WriteLog(m_log, {"Application Zaprem Test 1.0",
                                 "CopyFile " + m_dest + "\\APP.EXE",
                                 "Rename \"" + m_dest + "\\APP.EXE\" \"" + m_dest + "\\APP.bak\"",
                                 "CreateFolder " + m_dest}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_EQ("the user's own", gd::FileBytes(m_dest + "\\APP.EXE", ""));
    EXPECT_FALSE(FileExists(m_dest + "\\APP.bak"));
    // It was there before the installation, so its directory stays.
    EXPECT_TRUE(DirExists(m_dest));
    // Rename sets no text: the CopyFile line's texts are still shown.
    EXPECT_EQ("Removing directory:", run.progress.line1);
}

// What the user put into the destination survives, and so do the
// directories that hold it.
TEST_F(Zaprem, UserFilesAndTheirDirectoriesSurvive)
{
    ASSERT_TRUE(MakeDirs(m_dest + "\\DATA"));
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\APP.EXE", "installed"));
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\DATA\\DEMO.DAT", "installed"));
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\DATA\\NOTES.TXT", "mine"));
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\MY LETTER.TXT", "mine"));
    ASSERT_TRUE(WriteLog(m_log, {"Application Zaprem Test 1.0",
                                 "CopyFile " + m_dest + "\\DATA\\DEMO.DAT",
                                 "CreateFolder " + m_dest + "\\DATA",
                                 "CopyFile " + m_dest + "\\APP.EXE",
                                 "CreateFolder " + m_dest}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_FALSE(FileExists(m_dest + "\\APP.EXE"));
    EXPECT_FALSE(FileExists(m_dest + "\\DATA\\DEMO.DAT"));
    EXPECT_EQ("mine", gd::FileBytes(m_dest + "\\DATA\\NOTES.TXT", ""));
    EXPECT_EQ("mine", gd::FileBytes(m_dest + "\\MY LETTER.TXT", ""));
    EXPECT_FALSE(FileExists(m_log));
    EXPECT_EQ((std::vector<std::string>{"DATA", "MY LETTER.TXT"}), ListDir(m_dest));
}

// The log is gone before the first line is acted on: a line that moves a
// file onto the log's own path finds that path free.
TEST_F(Zaprem, LogIsDeletedBeforeTheFirstLine)
{
    ASSERT_TRUE(WriteFileBytes(m_dir + "\\replacement.txt", "replacement"));
    ASSERT_TRUE(WriteLog(m_log, {"Application Zaprem Test 1.0",
                                 "Rename \"" + m_log + "\" \"" + m_dir + "\\replacement.txt\""}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_EQ("replacement", gd::FileBytes(m_log, ""));
    EXPECT_FALSE(FileExists(m_dir + "\\replacement.txt"));
}

// The caption comes from the first line only when it begins with
// "Application " exactly.
TEST_F(Zaprem, CaptionFromTheFirstLine)
{
    struct Case { const char* log; const char* caption; } cases[] = {
        {"Application MyApp 1.0\r\nCreateFolder C:\\nowhere\r\n", "MyApp 1.0"},
        {"application MyApp 1.0\r\n", "Ondrix"},
        {"APPLICATION MyApp 1.0\r\n", "Ondrix"},
        {"ApplicationMyApp\r\n", "Ondrix"},
        {"CopyFile C:\\nowhere\\a.txt\r\nApplication MyApp 1.0\r\n", "Ondrix"},
        {"Application Two  Spaces \r\n", "Two  Spaces "},
        // A first line that ends the file without a line end keeps its last letter.
        {"Application Solo 2", "Solo 2"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteFileBytes(m_log, c.log));
        ZapremRun run;
        ASSERT_TRUE(RunZaprem(Command(m_log), IDNO, &run)) << c.log;
        EXPECT_EQ(c.caption, run.confirm.caption) << c.log;
        EXPECT_EQ(kConfirmText, run.confirm.text) << c.log;
        EXPECT_EQ(c.log, gd::FileBytes(m_log, ""));
    }
}

// What the progress window says per line kind: the texts of the last line
// that set any are still there when the closing message comes.
TEST_F(Zaprem, ProgressTextsPerLineKind)
{
    const std::string file = m_dest + "\\gone.txt";
    struct Case { std::vector<std::string> lines; const char* line1; std::string line2; } cases[] = {
        {{"CopyFile " + file}, "Deleting file:", file},
        {{"copyfile " + file}, "Deleting file:", file},
        {{"CreateFolder " + m_dir + "\\none"}, "Removing directory:", m_dir + "\\none"},
        {{"CreateFolder Zaprem Test"}, "Removing directory:", "Zaprem Test"},
        {{"CreateObject Zaprem Test\\MyApp.lnk"}, "Deleting object:", "Zaprem Test\\MyApp.lnk"},
        // These set no text.
        {{std::string("CreateKey ") + kProductKey}, "Text", "Text"},
        {{"Rename \"" + file + "\" \"" + file + ".bak\""}, "Text", "Text"},
        {{"Run " + file}, "Text", "Text"},
        {{"Application Zaprem Test 1.0"}, "Text", "Text"},
        {{"CopyFile " + file, std::string("CreateKey ") + kProductKey, "Run x"}, "Deleting file:", file},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteLog(m_log, c.lines));
        ZapremRun run;
        ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run)) << c.lines[0];
        EXPECT_EQ(kDoneText, run.closing.text) << c.lines[0];
        ASSERT_TRUE(run.progress.found) << c.lines[0];
        EXPECT_FALSE(run.progress.shown);
        EXPECT_EQ(c.line1, run.progress.line1) << c.lines[0];
        EXPECT_EQ(c.line2, run.progress.line2) << c.lines[0];
        EXPECT_EQ("100%", run.progress.percent) << c.lines[0];
        EXPECT_FALSE(FileExists(m_log)) << c.lines[0];
    }
}

// An empty log: no caption, no steps, the closing message, the log deleted.
TEST_F(Zaprem, EmptyLog)
{
    ASSERT_TRUE(WriteFileBytes(m_log, ""));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ("Ondrix", run.confirm.caption);
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_EQ("Ondrix", run.closing.caption);
    // No step: the template's texts are untouched.
    EXPECT_EQ("Text", run.progress.line1);
    EXPECT_EQ("Text", run.progress.line2);
    EXPECT_EQ("100%", run.progress.percent);
    EXPECT_FALSE(FileExists(m_log));
    EXPECT_TRUE(DirExists(m_dest));
}

TEST_F(Zaprem, LogOfOnlyTheApplicationLine)
{
    ASSERT_TRUE(WriteLog(m_log, {"Application Zaprem Test 1.0"}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ("Zaprem Test 1.0", run.confirm.caption);
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_EQ("Ondrix", run.closing.caption);
    EXPECT_EQ("Text", run.progress.line1);
    EXPECT_FALSE(FileExists(m_log));
    EXPECT_TRUE(DirExists(m_dest));
}

// After one run the log is gone: a second start asks (caption "Ondrix"),
// then says that nothing was removed, and changes nothing.
TEST_F(Zaprem, SecondStartFindsNoLog)
{
    ASSERT_NO_FATAL_FAILURE(MakeInstallation());
    ASSERT_TRUE(WriteLog(m_log, InstallationLog()));
    ZapremRun first;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &first));
    ASSERT_EQ(kDoneText, first.closing.text);
    ASSERT_FALSE(FileExists(m_log));

    // Put things back as if installed again without a log.
    ASSERT_TRUE(MakeDirs(m_dest));
    ASSERT_NO_FATAL_FAILURE(MakeInstallation());
    ZapremRun second;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &second));
    EXPECT_EQ("Ondrix", second.confirm.caption);
    EXPECT_EQ(std::string(kNotRemovedTexts[static_cast<int>(RemovalFailure::LogUnreadable)]) + m_log + kNothingRemovedText, second.closing.text);
    EXPECT_EQ("Ondrix", second.closing.caption);
    EXPECT_EQ(std::vector<int>{IDOK}, second.closing.buttons);
    ASSERT_TRUE(second.progress.found);
    EXPECT_FALSE(second.progress.shown);
    EXPECT_EQ(0u, second.exitCode);
    EXPECT_TRUE(InstallationIntact());
}

// The command line is taken whole: a run of spaces is part of the path, and
// nothing is unquoted.
TEST_F(Zaprem, CommandLineIsTheWholePath)
{
    const std::string dir = m_dir + "\\two  spaces";
    ASSERT_TRUE(MakeDirs(dir));
    const std::string log = dir + "\\my install.log";
    ASSERT_TRUE(WriteFileBytes(dir + "\\a.txt", "x"));
    ASSERT_TRUE(WriteLog(log, {"Application Spaced 1", "CopyFile " + dir + "\\a.txt"}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(log), IDYES, &run));
    EXPECT_EQ("Spaced 1", run.confirm.caption);
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_FALSE(FileExists(dir + "\\a.txt"));
    EXPECT_FALSE(FileExists(log));

    // A quoted path is not unquoted: no file has that name.
    ASSERT_TRUE(WriteFileBytes(dir + "\\a.txt", "x"));
    ASSERT_TRUE(WriteLog(log, {"Application Spaced 1", "CopyFile " + dir + "\\a.txt"}));
    ZapremRun quoted;
    ASSERT_TRUE(RunZaprem(Command("\"" + log + "\""), IDYES, &quoted));
    EXPECT_EQ("Ondrix", quoted.confirm.caption);
    EXPECT_EQ(std::string(kNotRemovedTexts[static_cast<int>(RemovalFailure::LogUnreadable)]) + "\"" + log + "\"" + kNothingRemovedText, quoted.closing.text);
    EXPECT_TRUE(FileExists(dir + "\\a.txt"));
    EXPECT_TRUE(FileExists(log));
}

// A line of more than 510 characters is read in parts; a part that is a
// line of its own kind is carried out.
TEST_F(Zaprem, OverlongLineIsReadInParts)
{
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\tail.txt", "x"));
    const std::string head = "Run " + std::string(506, 'r');     // exactly 510 characters
    ASSERT_TRUE(WriteLog(m_log, {"Application Zaprem Test 1.0",
                                 head + "CopyFile " + m_dest + "\\tail.txt"}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_FALSE(FileExists(m_dest + "\\tail.txt"));
    EXPECT_EQ("Deleting file:", run.progress.line1);
}

// A Programs-folder path that would not fit 260 bytes is not acted on; the
// line's texts are still shown and the run goes on.
TEST_F(Zaprem, OverlongProgramsPathIsSkipped)
{
    const std::string longName(300, 'n');
    ASSERT_TRUE(WriteFileBytes(m_dest + "\\after.txt", "x"));
    ASSERT_TRUE(WriteLog(m_log, {"Application Zaprem Test 1.0",
                                 "CopyFile " + m_dest + "\\after.txt",
                                 "CreateObject " + longName + "\\x.lnk"}));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_EQ("Deleting object:", run.progress.line1);
    EXPECT_EQ(longName + "\\x.lnk", run.progress.line2);
    EXPECT_FALSE(FileExists(m_dest + "\\after.txt"));
}

// Without its progress window the run stops before the log is read: the
// user is told, and the log and everything it names stay.
TEST_F(Zaprem, NoProgressWindowRemovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(MakeInstallation());
    ASSERT_TRUE(WriteLog(m_log, InstallationLog()));
    const std::string logBefore = gd::FileBytes(m_log, "");
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(g_noTemplate + " " + m_log, IDYES, &run));
    EXPECT_EQ("Zaprem Test 1.0", run.confirm.caption);
    EXPECT_EQ(std::string(kNotRemovedTexts[static_cast<int>(RemovalFailure::NoProgressWindow)]) + kNothingRemovedText, run.closing.text);
    EXPECT_EQ("Zaprem Test 1.0", run.closing.caption);
    EXPECT_EQ(std::vector<int>{IDOK}, run.closing.buttons);
    EXPECT_FALSE(run.progress.found);
    EXPECT_TRUE(InstallationIntact());
    EXPECT_EQ(logBefore, gd::FileBytes(m_log, ""));
}

// ---------------------------------------------------------------- sealed logs

// The installation's key names the log and holds the SHA-256 of its bytes,
// as the installer leaves it.
class SealedLog : public Zaprem
{
protected:
    void Seal(const char* commandValue = "UninstallString", const std::string& switches = "")
    {
        ASSERT_NO_FATAL_FAILURE(MakeInstallation());
        ASSERT_TRUE(WriteLog(m_log, InstallationLog()));
        const std::string command = g_zaprem + " " + switches + m_log;
        const std::string check = Sha256Hex(gd::FileBytes(m_log, ""));
        ASSERT_EQ(64u, check.size());
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_LOCAL_MACHINE, kProductKey, &key));
        RegSetValueExA(key, commandValue, 0, REG_SZ, (const BYTE*)command.c_str(), (DWORD)command.size() + 1);
        RegSetValueExA(key, "InstallLogSHA256", 0, REG_SZ, (const BYTE*)check.c_str(), (DWORD)check.size() + 1);
        RegCloseKey(key);
    }
    // One byte of the log changed: its CopyFile line now names APP.EXF.
    void ChangeOneByte()
    {
        std::string bytes = gd::FileBytes(m_log, "");
        const size_t at = bytes.find("APP.EXE");
        ASSERT_NE(std::string::npos, at);
        bytes[at + 6] = 'F';
        ASSERT_TRUE(gd::WriteFileBytes(m_log, bytes));
    }
};

TEST_F(SealedLog, LogChangedByOneByteRemovesNothingAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(Seal());
    ASSERT_NO_FATAL_FAILURE(ChangeOneByte());
    const std::string logBefore = gd::FileBytes(m_log, "");

    // No question: the first message is the refusal.
    Process p;
    ASSERT_TRUE(p.Start(Command(m_log)));
    MessageBoxInfo box;
    ASSERT_TRUE(WaitMessageBox(p, &box));
    EXPECT_EQ(std::string(kNotRemovedTexts[static_cast<int>(RemovalFailure::LogChanged)]) + m_log + kNothingRemovedText, box.text);
    EXPECT_EQ("Zaprem Test 1.0", box.caption);
    EXPECT_EQ(std::vector<int>{IDOK}, box.buttons);
    EXPECT_EQ(nullptr, zt::FindProgress(p));
    ASSERT_TRUE(AnswerMessageBox(p, box, IDOK));
    DWORD code = 0xdead;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(0u, code);
    EXPECT_TRUE(InstallationIntact());
    EXPECT_EQ(logBefore, gd::FileBytes(m_log, ""));

    // Unattended: a code of its own, and again nothing removed.
    Process quiet;
    ASSERT_TRUE(quiet.Start(g_zaprem + " /S " + m_log));
    ASSERT_TRUE(quiet.WaitExit(&code));
    EXPECT_EQ(2u, code);
    EXPECT_TRUE(InstallationIntact());
    EXPECT_EQ(logBefore, gd::FileBytes(m_log, ""));
}

TEST_F(SealedLog, QuietUninstallStringNamesTheLogToo)
{
    ASSERT_NO_FATAL_FAILURE(Seal("QuietUninstallString", "/S "));
    ASSERT_NO_FATAL_FAILURE(ChangeOneByte());
    Process quiet;
    ASSERT_TRUE(quiet.Start(g_zaprem + " /S " + m_log));
    DWORD code = 0xdead;
    ASSERT_TRUE(quiet.WaitExit(&code));
    EXPECT_EQ(2u, code);
    EXPECT_TRUE(InstallationIntact());
    EXPECT_TRUE(FileExists(m_log));
}

TEST_F(SealedLog, UnchangedLogIsUndoneAsAnyOther)
{
    ASSERT_NO_FATAL_FAILURE(Seal());
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kConfirmText, run.confirm.text);
    EXPECT_EQ("Zaprem Test 1.0", run.confirm.caption);
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_FALSE(FileExists(m_dest + "\\APP.EXE"));
    EXPECT_FALSE(DirExists(m_dest));
    EXPECT_FALSE(DirExists(m_programsDir));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(FileExists(m_log));

    // And unattended.
    ASSERT_TRUE(MakeDirs(m_dest));
    ASSERT_NO_FATAL_FAILURE(Seal());
    Process quiet;
    ASSERT_TRUE(quiet.Start(g_zaprem + " /S " + m_log));
    DWORD code = 0xdead;
    ASSERT_TRUE(quiet.WaitExit(&code));
    EXPECT_EQ(0u, code);
    EXPECT_FALSE(FileExists(m_dest + "\\APP.EXE"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    EXPECT_FALSE(FileExists(m_log));
}

// A removal an earlier start left half done, as its record says: the key's
// count of the lines undone and the log's check value. The next start skips
// those lines, does the rest, deletes the key last and says so.
class ResumedLog : public SealedLog
{
protected:
    void Record(int done)
    {
        std::string check;
        ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, kProductKey, "InstallLogSHA256", &check));
        const std::string record = std::to_string(done) + " " + check;
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_SET_VALUE, &key));
        RegSetValueExA(key, "RemovalProgress", 0, REG_SZ, (const BYTE*)record.c_str(), (DWORD)record.size() + 1);
        RegCloseKey(key);
    }
};

TEST_F(ResumedLog, LinesUndoneAreSkippedAndTheRestIsFinished)
{
    ASSERT_NO_FATAL_FAILURE(Seal());
    // Undone already: the Application line and the shortcut's (which is
    // left here to show that it is skipped).
    ASSERT_NO_FATAL_FAILURE(Record(2));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(Command(m_log), IDYES, &run));
    EXPECT_EQ(kConfirmText, run.confirm.text);
    EXPECT_EQ("An interrupted removal of this application has been finished.", run.closing.text);
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_TRUE(FileExists(m_programsDir + "\\MyApp.lnk"));
    EXPECT_FALSE(FileExists(m_dest + "\\APP.EXE"));
    EXPECT_FALSE(FileExists(m_log));
    EXPECT_FALSE(DirExists(m_dest));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
}

// Stopped after the log was deleted: what is left is the log's directory
// and the key.
TEST_F(ResumedLog, OnlyTheEndLeftRemovesTheDirectoryAndTheKey)
{
    ASSERT_NO_FATAL_FAILURE(Seal("QuietUninstallString", "/S "));
    ASSERT_NO_FATAL_FAILURE(Record(6));
    ASSERT_TRUE(DeleteFileA(m_log.c_str()));
    ASSERT_TRUE(DeleteFileA((m_dest + "\\APP.EXE").c_str()));
    Process quiet;
    ASSERT_TRUE(quiet.Start(g_zaprem + " /S " + m_log));
    DWORD code = 0xdead;
    ASSERT_TRUE(quiet.WaitExit(&code));
    EXPECT_EQ(0u, code);
    EXPECT_FALSE(DirExists(m_dest));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, kProductKey));
    // Without the record, a missing log is unreadable as ever.
    ASSERT_TRUE(MakeDirs(m_dest));
    Process again;
    ASSERT_TRUE(again.Start(g_zaprem + " /S " + m_log));
    ASSERT_TRUE(again.WaitExit(&code));
    EXPECT_EQ(1u, code);
    EXPECT_TRUE(DirExists(m_dest));
}

// ---------------------------------------------------------------- resources

// A resource's bytes from a program loaded as data.
std::string ResourceBytes(HMODULE module, int id, LPCSTR type)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!found)
        return "";
    const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
    return data ? std::string(data, SizeofResource(module, found)) : "";
}

#ifdef STUB_EXE
// The progress template is the stub's, byte for byte, but for its four
// control ids: 249-252 where the stub has 217-220. The stub's numbers are
// written out: its resource.h gives the same names other values.
TEST(ZapremResources, ProgressTemplateIsTheStubsWithItsOwnControlIds)
{
    HMODULE zaprem = LoadLibraryExA(WinePath(ZAPREM_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMODULE stub = LoadLibraryExA(WinePath(STUB_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, zaprem);
    ASSERT_NE(nullptr, stub);
    const std::string ours = ResourceBytes(zaprem, IDD_PROGRESS, RT_DIALOG);
    const std::string theirs = ResourceBytes(stub, 1009, RT_DIALOG);
    ASSERT_FALSE(ours.empty());
    ASSERT_EQ(theirs.size(), ours.size());
    std::vector<int> mapped, own;
    for (size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] == theirs[i])
            continue;
        ASSERT_EQ(0u, i % 2) << "byte " << i;
        const int stubId = (unsigned char)theirs[i] | (unsigned char)theirs[i + 1] << 8;
        const int ourId = (unsigned char)ours[i] | (unsigned char)ours[i + 1] << 8;
        EXPECT_EQ(stubId + 32, ourId) << "byte " << i;
        mapped.push_back(stubId);
        own.push_back(ourId);
    }
    EXPECT_EQ((std::vector<int>{217, 218, 219, 220}), mapped);
    EXPECT_EQ((std::vector<int>{IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_FRAME, IDC_PROGRESS_PERCENT}),
              own);
    // Nothing else is in the program but the icon.
    EXPECT_TRUE(ResourceBytes(zaprem, 1009, RT_DIALOG).empty());
    FreeLibrary(zaprem);
    FreeLibrary(stub);
}
#endif

TEST(ZapremResources, ProgramIconHasBothSizes)
{
    HMODULE zaprem = LoadLibraryExA(WinePath(ZAPREM_EXE).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(nullptr, zaprem);
    const std::string group = ResourceBytes(zaprem, 1, RT_GROUP_ICON);
    ASSERT_GE(group.size(), 6u);
    const int count = (unsigned char)group[4] | (unsigned char)group[5] << 8;
    ASSERT_EQ(2, count);
    ASSERT_GE(group.size(), 6u + 14u * count);
    EXPECT_EQ(32, (unsigned char)group[6]);
    EXPECT_EQ(16, (unsigned char)group[6 + 14]);
    FreeLibrary(zaprem);
}

}  // namespace
