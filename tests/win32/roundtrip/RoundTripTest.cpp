// Install, then remove. Each case installs a package built by zapack (the
// real stub in front, the real uninstaller inside) through the wizard, then
// starts the uninstall command the installer registered exactly as the
// system's removal facility does: the "UninstallString" value as the whole
// command line of CreateProcessA. It compares what the machine holds where an
// installation writes (Program Files, the Programs folder, the Windows
// directory, the uninstall keys) before the install and after the removal.
#include "PrefixReady.h"
#include "Snapshot.h"
#include "ZapremDriver.h"

#include "stub/resource.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace gd;
using namespace zt;

namespace {

const char kPackages[] = ROUNDTRIP_PACKAGES;
const char kConfirmText[] = "Are you sure you want to remove this application and all its components?";
const char kDoneText[] = "Uninstall successfull!";

// ---------------------------------------------------------------- cases

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scratch = TempDir() + "\\roundtrip\\" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Clean();
        ASSERT_TRUE(MakeDirs(m_scratch));
    }
    void TearDown() override { Clean(); }

    void Clean()
    {
        RemoveTree(m_scratch);
        for (const char* product : {"Round Trip", "Round Trip Backup"}) {
            RemoveTree(ProgramFilesDir() + "\\" + product);
            DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey(product));
        }
        RemoveTree(ProgramsFolder() + "\\Round Trip");
        DeleteFileA((WindowsDir() + "\\ZAPREM.EXE").c_str());
    }

    // Runs the installer through its pages with the defaults and Finish.
    // The destination page must offer `dest`.
    void Install(const std::string& package, const std::string& dest)
    {
        const std::string setup = m_scratch + "\\setup.exe";
        ASSERT_TRUE(CopyFileA((std::string(kPackages) + "\\" + package).c_str(), setup.c_str(), FALSE))
            << "no package " << kPackages << "\\" << package;
        Process p;
        ASSERT_TRUE(p.Start(Quote(setup), m_scratch));
        WizardState s;
        ASSERT_TRUE(WaitPage(p, kWelcome, &s));
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        ASSERT_TRUE(WaitPage(p, kDestination, &s));
        EXPECT_EQ(dest, GetText(s.page, IDC_DESTINATION));
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        ASSERT_TRUE(WaitPage(p, kReady, &s));
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        ASSERT_TRUE(WaitPage(p, kCompleted, &s));
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        DWORD code = 1;
        ASSERT_TRUE(p.WaitExit(&code));
        EXPECT_EQ(0u, code);
    }

    // The command the system's removal facility would run for the product.
    std::string UninstallCommand(const std::string& product)
    {
        std::string command;
        EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey(product), "UninstallString", &command))
            << "no UninstallString for " << product;
        return command;
    }

    std::string m_scratch;
};

const std::string kProduct = "Round Trip";

std::string Dest() { return ProgramFilesDir() + "\\Round Trip"; }
std::string Menu() { return ProgramsFolder() + "\\Round Trip"; }

TEST_F(RoundTrip, RemovalLeavesTheMachineAsBeforeTheInstall)
{
    const Snapshot before = TakeSnapshot();
    ASSERT_NO_FATAL_FAILURE(Install("roundtrip-setup.exe", Dest()));

    // What the installer left for the uninstaller: the command, and the log
    // that undoes the installation from the top down.
    const std::string log = Dest() + "\\install.log";
    const std::string command = UninstallCommand(kProduct);
    EXPECT_EQ(WindowsDir() + "\\zaprem.exe " + log, command);
    const std::string d = Dest();
    EXPECT_EQ("Application Round Trip 1.0\r\n"
              "Run %MAINDIR%\\APP.EXE /setup\r\n"
              "CreateObject Round Trip\\Uninstall Round Trip.lnk\r\n"
              "CreateObject Round Trip\\Round Trip Help.lnk\r\n"
              "CreateObject Round Trip\\Round Trip App.lnk\r\n"
              "CreateFolder Round Trip\r\n"
              "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Round Trip\r\n"
              "CopyFile " + d + "\\HELP.HLP\r\n"
              "CreateFolder " + d + "\\DATA\r\n"
              "CopyFile " + d + "\\docs\\index.txt\r\n"
              "CopyFile " + d + "\\docs\\guide\\chapter1.txt\r\n"
              "CopyFile " + d + "\\APP.EXE\r\n"
              "CreateFolder " + d + "\\docs\\guide\r\n"
              "CreateFolder " + d + "\\docs\r\n"
              "CreateFolder " + d + "\r\n"
              "Run early entry\r\n",
              gd::FileBytes(log, ""));
    ASSERT_TRUE(FileExists(Menu() + "\\Round Trip App.lnk"));
    ASSERT_TRUE(FileExists(d + "\\docs\\guide\\chapter1.txt"));

    ZapremRun run;
    ASSERT_TRUE(RunZaprem(command, IDYES, &run));
    EXPECT_EQ(kConfirmText, run.confirm.text);
    EXPECT_EQ("Round Trip 1.0", run.confirm.caption);
    EXPECT_EQ((std::vector<int>{IDYES, IDNO}), run.confirm.buttons);
    EXPECT_EQ(kDoneText, run.closing.text);
    EXPECT_EQ("Ondrix", run.closing.caption);
    EXPECT_EQ(0u, run.exitCode);
    // The last line that set texts was the destination's.
    EXPECT_EQ("Removing directory:", run.progress.line1);
    EXPECT_EQ(d, run.progress.line2);

    // Files, folder rows, shortcuts, the menu folder, the key and the log
    // are gone; each directory went after what it held.
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << "differences from before the install:\n" << Lines(diff);
    EXPECT_FALSE(DirExists(d));
    EXPECT_FALSE(DirExists(Menu()));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey(kProduct)));
    EXPECT_TRUE(FileExists(WindowsDir() + "\\ZAPREM.EXE"));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

TEST_F(RoundTrip, NoLeavesTheInstallationAndItsLog)
{
    ASSERT_NO_FATAL_FAILURE(Install("roundtrip-setup.exe", Dest()));
    const Snapshot installed = TakeSnapshot();
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(UninstallCommand(kProduct), IDNO, &run));
    EXPECT_EQ("Round Trip 1.0", run.confirm.caption);
    EXPECT_EQ(0u, run.exitCode);
    const std::vector<std::string> diff = Diff(installed, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << Lines(diff);
    EXPECT_TRUE(FileExists(Dest() + "\\install.log"));
}

TEST_F(RoundTrip, SecondStartFindsNoLogAndRemovesNothing)
{
    ASSERT_NO_FATAL_FAILURE(Install("roundtrip-setup.exe", Dest()));
    const std::string command = UninstallCommand(kProduct);
    ZapremRun first;
    ASSERT_TRUE(RunZaprem(command, IDYES, &first));
    ASSERT_EQ(kDoneText, first.closing.text);
    const Snapshot removed = TakeSnapshot();

    ZapremRun second;
    ASSERT_TRUE(RunZaprem(command, IDYES, &second));
    EXPECT_EQ("Ondrix", second.confirm.caption);
    EXPECT_EQ("The install log could not be read: " + Dest() + "\\install.log. Nothing was removed.",
              second.closing.text);
    EXPECT_EQ(0u, second.exitCode);
    const std::vector<std::string> diff = Diff(removed, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << Lines(diff);
}

// Files the user added after the install stay, and so do the directories
// that hold them; everything the installation made is gone.
TEST_F(RoundTrip, FilesTheUserAddedSurviveWithTheirDirectories)
{
    const Snapshot before = TakeSnapshot();
    ASSERT_NO_FATAL_FAILURE(Install("roundtrip-setup.exe", Dest()));
    ASSERT_TRUE(WriteFileBytes(Dest() + "\\My Notes.txt", "mine"));
    ASSERT_TRUE(WriteFileBytes(Dest() + "\\docs\\guide\\margin.txt", "mine too"));
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(UninstallCommand(kProduct), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);

    std::vector<std::string> expected = LeftOnPurpose(before);
    for (const std::string& dir : {Dest(), Dest() + "\\docs", Dest() + "\\docs\\guide"})
        expected.push_back("+ dir   " + dir);
    expected.push_back("+ file  " + Dest() + "\\My Notes.txt");
    expected.push_back("+ file  " + Dest() + "\\docs\\guide\\margin.txt");
    std::vector<std::string> diff = Diff(before, TakeSnapshot());
    std::sort(diff.begin(), diff.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, diff) << Lines(diff);
    EXPECT_EQ("mine", gd::FileBytes(Dest() + "\\My Notes.txt", ""));
    EXPECT_EQ("mine too", gd::FileBytes(Dest() + "\\docs\\guide\\margin.txt", ""));
}

// A file that was there before the install was kept as NOTES.bak; the
// removal deletes the installed one and gives the backup its name back.
TEST_F(RoundTrip, BackupGetsItsOldNameBack)
{
    const std::string dest = ProgramFilesDir() + "\\Round Trip Backup";
    ASSERT_TRUE(MakeDirs(dest));
    ASSERT_TRUE(WriteFileBytes(dest + "\\NOTES.TXT", "the user's own notes"));
    const Snapshot before = TakeSnapshot();
    ASSERT_NO_FATAL_FAILURE(Install("backup-setup.exe", dest));
    ASSERT_EQ("the user's own notes", gd::FileBytes(dest + "\\NOTES.bak", ""));
    ASSERT_EQ("Notes as the package ships them\n", gd::FileBytes(dest + "\\NOTES.TXT", ""));
    EXPECT_EQ("Application Round Trip Backup 2.0\r\n"
              "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Round Trip Backup\r\n"
              "CopyFile " + dest + "\\APP.EXE\r\n"
              "CopyFile " + dest + "\\NOTES.TXT\r\n"
              "Rename \"" + dest + "\\NOTES.TXT\" \"" + dest + "\\NOTES.bak\"\r\n"
              "CreateFolder " + dest + "\r\n",
              gd::FileBytes(dest + "\\install.log", ""));

    ZapremRun run;
    ASSERT_TRUE(RunZaprem(UninstallCommand("Round Trip Backup"), IDYES, &run));
    EXPECT_EQ("Round Trip Backup 2.0", run.confirm.caption);
    EXPECT_EQ(kDoneText, run.closing.text);
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << Lines(diff);
    EXPECT_EQ("the user's own notes", gd::FileBytes(dest + "\\NOTES.TXT", ""));
    EXPECT_FALSE(FileExists(dest + "\\NOTES.bak"));
}

// The package's own Start-menu entry for the uninstaller starts it with the
// same command line: program, a space, the log.
TEST_F(RoundTrip, StartedFromItsShortcut)
{
    const Snapshot before = TakeSnapshot();
    ASSERT_NO_FATAL_FAILURE(Install("roundtrip-setup.exe", Dest()));
    ShortcutInfo link;
    ASSERT_TRUE(ReadShortcut(Menu() + "\\Uninstall Round Trip.lnk", &link));
    EXPECT_EQ(Lower(WindowsDir() + "\\ZAPREM.EXE"), Lower(link.target));
    EXPECT_EQ(Dest() + "\\install.log", link.arguments);
    ZapremRun run;
    ASSERT_TRUE(RunZaprem(link.target + " " + link.arguments, IDYES, &run));
    EXPECT_EQ("Round Trip 1.0", run.confirm.caption);
    EXPECT_EQ(kDoneText, run.closing.text);
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << Lines(diff);
}

}  // namespace
