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
#include "uninstaller/RemovalText.h"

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
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');   // a case of a table
        m_scratch = TempDir() + "\\roundtrip\\" + name;
        Clean();
        ASSERT_TRUE(MakeDirs(m_scratch));
    }
    void TearDown() override { Clean(); }

    void Clean()
    {
        RemoveTree(m_scratch);
        for (const char* product : {"Round Trip", "Round Trip Backup", "Round Trip Upgrade", "Round Trip Tree"}) {
            RemoveTree(ProgramFilesDir() + "\\" + product);
            DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey(product));
        }
        RemoveTree(ProgramFilesDir() + "\\Round Trip Upgrade 2");
        RemoveTree(ProgramsFolder() + "\\Round Trip");
        RemoveTree(ProgramsFolder() + "\\Round Trip Upgrade");
        DeleteFileA((WindowsDir() + "\\ZAPREM.EXE").c_str());
    }

    // Runs the installer through its pages with the defaults and Finish.
    // The destination page must offer `dest`; a `typed` one replaces it.
    void Install(const std::string& package, const std::string& dest, const std::string& typed = "")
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
        if (!typed.empty()) {
            ASSERT_TRUE(SetText(s.page, IDC_DESTINATION, typed));
        }
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        ASSERT_TRUE(WaitPage(p, kReady, &s));
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        ASSERT_TRUE(WaitPage(p, kCompleted, &s));
        ASSERT_TRUE(Click(s.wizard, kIdNext));
        DWORD code = 1;
        ASSERT_TRUE(p.WaitExit(&code));
        EXPECT_EQ(0u, code);
    }

    // setup.exe /S with the rest of the command line; it must install everything.
    void InstallQuietly(const std::string& package, const std::string& arguments)
    {
        const std::string setup = m_scratch + "\\setup.exe";
        ASSERT_TRUE(CopyFileA((std::string(kPackages) + "\\" + package).c_str(), setup.c_str(), FALSE));
        Process p;
        ASSERT_TRUE(p.Start(Quote(setup) + " /S" + arguments, m_scratch));
        DWORD code = 1;
        ASSERT_TRUE(p.WaitExit(&code));
        EXPECT_EQ(0u, code) << package << " /S" << arguments;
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
    EXPECT_EQ(std::string(kNotRemovedTexts[static_cast<int>(RemovalFailure::LogUnreadable)]) + Dest() + "\\install.log" + kNothingRemovedText,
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
              "SharedFile " + WindowsDir() + "\\ZAPREM.EXE\r\n"   // a machine package counts the uninstaller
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

// A NOTES.bak of the user's own, there before the first installation, is no
// backup of ours: the user's NOTES.TXT is kept as NOTES.1.bak, and after the
// removal both of the user's files are as they were.
TEST_F(RoundTrip, UsersOwnBackupSurvivesTheInstallAndTheRemoval)
{
    const std::string dest = ProgramFilesDir() + "\\Round Trip Backup";
    ASSERT_TRUE(MakeDirs(dest));
    ASSERT_TRUE(WriteFileBytes(dest + "\\NOTES.TXT", "the user's own notes"));
    ASSERT_TRUE(WriteFileBytes(dest + "\\NOTES.bak", "the user's own backup"));
    const Snapshot before = TakeSnapshot();
    ASSERT_NO_FATAL_FAILURE(Install("backup-setup.exe", dest));
    EXPECT_EQ("the user's own backup", gd::FileBytes(dest + "\\NOTES.bak", ""));
    EXPECT_EQ("the user's own notes", gd::FileBytes(dest + "\\NOTES.1.bak", ""));
    EXPECT_NE(std::string::npos, gd::FileBytes(dest + "\\install.log", "")
                                     .find("Rename \"" + dest + "\\NOTES.TXT\" \"" + dest + "\\NOTES.1.bak\"\r\n"));

    ZapremRun run;
    ASSERT_TRUE(RunZaprem(UninstallCommand("Round Trip Backup"), IDYES, &run));
    EXPECT_EQ(kDoneText, run.closing.text);
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << Lines(diff);
    EXPECT_EQ("the user's own notes", gd::FileBytes(dest + "\\NOTES.TXT", ""));
    EXPECT_EQ("the user's own backup", gd::FileBytes(dest + "\\NOTES.bak", ""));
    EXPECT_FALSE(FileExists(dest + "\\NOTES.1.bak"));
}

// zaprem killed while its progress window shows, at several points (as soon
// as a given file is gone): the key and the log are still there, and the
// uninstall command, run again, finishes the removal and says so; the
// machine is then as before the install.
TEST_F(RoundTrip, KilledRemovalIsFinishedByTheUninstallCommand)
{
    const Snapshot before = TakeSnapshot();
    const std::string d = Dest();
    struct KillCase
    {
        std::string gone;       // killed as soon as this file is gone
        std::string kept;       // what the next line removes: still there
        bool quiet;             // run again through QuietUninstallString
    } cases[] = {
        {Menu() + "\\Round Trip Help.lnk", Menu() + "\\Round Trip App.lnk", false},
        {d + "\\docs\\index.txt", d + "\\docs\\guide\\chapter1.txt", true},
        {d + "\\APP.EXE", d + "\\docs\\guide", true},
    };
    for (const KillCase& c : cases) {
        SCOPED_TRACE(c.gone);
        ASSERT_NO_FATAL_FAILURE(InstallQuietly("roundtrip-setup.exe", ""));
        Process p;
        ASSERT_TRUE(p.Start(UninstallCommand(kProduct)));
        MessageBoxInfo confirm;
        ASSERT_TRUE(WaitMessageBox(p, &confirm));
        ASSERT_TRUE(AnswerMessageBox(p, confirm, IDYES));
        ASSERT_TRUE(p.WaitFor([&]() { return !FileExists(c.gone); }, "the removal of " + c.gone, 20000));
        p.Kill();
        EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey(kProduct)));
        EXPECT_TRUE(FileExists(d + "\\install.log"));
        EXPECT_TRUE(FileExists(c.kept) || DirExists(c.kept));

        if (c.quiet) {
            std::string quiet;
            ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey(kProduct), "QuietUninstallString", &quiet));
            Process again;
            ASSERT_TRUE(again.Start(quiet));
            DWORD code = 0xdead;
            ASSERT_TRUE(again.WaitExit(&code));
            EXPECT_EQ(0u, code);
        } else {
            ZapremRun run;
            ASSERT_TRUE(RunZaprem(UninstallCommand(kProduct), IDYES, &run));
            EXPECT_EQ("Round Trip 1.0", run.confirm.caption);
            EXPECT_EQ("An interrupted removal of this application has been finished.", run.closing.text);
        }
        const std::vector<std::string> diff = Diff(before, TakeSnapshot());
        EXPECT_EQ(LeftOnPurpose(before), diff) << Lines(diff);
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey(kProduct)));
        EXPECT_FALSE(DirExists(d));
    }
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

// ---------------------------------------------------------------- reinstall and upgrade

// One installation of a scenario: the package, how it runs, what the
// destination page must offer and what is typed over it (/S: /D= instead).
struct Step
{
    const char* package;
    bool quiet;                 // setup.exe /S instead of the wizard
    std::string offered;        // the wizard's destination page shows this (/S: installs there)
    std::string typed;          // empty: the offered one is kept
};

struct Scenario
{
    const char* name;
    const char* product;
    std::string version;        // of the last step
    std::vector<std::string> userFiles;   // there before the first installation
    std::vector<Step> steps;
    std::string dest;           // where the last step installed
    std::vector<std::string> present;     // files the last step leaves, below dest
};

std::string UpgradeDir() { return ProgramFilesDir() + "\\Round Trip Upgrade"; }
std::string TreeDir() { return ProgramFilesDir() + "\\Round Trip Tree"; }

bool ReadRegDword(const std::string& key, const char* name, DWORD* value)
{
    HKEY k;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return false;
    DWORD type = 0, size = sizeof *value;
    const LONG r = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && type == REG_DWORD && size == sizeof *value;
}

std::string Today()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    snprintf(text, sizeof text, "%04d%02d%02d", static_cast<int>(now.wYear), static_cast<int>(now.wMonth),
             static_cast<int>(now.wDay));
    return text;
}

class Reinstall : public RoundTrip, public ::testing::WithParamInterface<Scenario>
{
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Every scenario ends with one removal through the registered command, which
// must leave the machine exactly as it was before the first installation:
// the user's own file back under its name, nothing of either version left.
TEST_P(Reinstall, OneRemovalUndoesEveryInstallation)
{
    const Scenario& sc = GetParam();
    const std::string user = "the user's own settings\r\n";
    for (const std::string& file : sc.userFiles) {
        ASSERT_TRUE(MakeDirs(file.substr(0, file.rfind('\\'))));
        ASSERT_TRUE(WriteFileBytes(file, user));
    }
    const Snapshot before = TakeSnapshot();

    std::string firstLog;
    for (size_t i = 0; i < sc.steps.size(); ++i) {
        const Step& step = sc.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.package);
        if (step.quiet) {
            ASSERT_NO_FATAL_FAILURE(InstallQuietly(step.package, step.typed.empty() ? "" : " /D=" + step.typed));
        } else {
            ASSERT_NO_FATAL_FAILURE(Install(step.package, step.offered, step.typed));
        }
        const std::string dest = step.typed.empty() ? step.offered : step.typed;
        const std::string log = gd::FileBytes(dest + "\\install.log", "");
        ASSERT_FALSE(log.empty()) << dest;
        // The same package again writes the very log of its first installation.
        if (i == 0) {
            firstLog = log;
        } else if (std::string(step.package) == sc.steps[0].package && dest == sc.steps[0].offered) {
            EXPECT_EQ(firstLog, log);
        }
        // Whatever was there of the user's is kept as the backup, untouched.
        for (const std::string& file : sc.userFiles)
            EXPECT_EQ(user, gd::FileBytes(file.substr(0, file.rfind('.')) + ".bak", "")) << file;
    }
    for (const std::string& file : sc.present)
        EXPECT_TRUE(FileExists(sc.dest + "\\" + file)) << file;
    if (sc.dest != UpgradeDir() && std::string(sc.product) == "Round Trip Upgrade") {
        EXPECT_FALSE(FileExists(UpgradeDir() + "\\install.log"));   // merged, then deleted
    }

    // The entry the system's list of programs shows.
    const std::string key = ProductKey(sc.product);
    std::string v;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "DisplayName", &v));
    EXPECT_EQ(std::string(sc.product) + " " + sc.version, v);
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "DisplayVersion", &v));
    EXPECT_EQ(sc.version, v);
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "InstallLocation", &v));
    EXPECT_EQ(sc.dest, v);
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "QuietUninstallString", &v));
    EXPECT_EQ(WindowsDir() + "\\zaprem.exe /S " + sc.dest + "\\install.log", v);
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "InstallDate", &v));
    EXPECT_EQ(Today(), v);
    const bool upgrade = std::string(sc.product) == "Round Trip Upgrade";
    EXPECT_EQ(upgrade, ReadRegString(HKEY_LOCAL_MACHINE, key, "Publisher", &v));
    if (upgrade) {
        EXPECT_EQ("Round Trip Company", v);
    }
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, key, "DisplayIcon", &v));
    EXPECT_EQ(upgrade ? sc.dest + "\\APP.EXE" : WindowsDir() + "\\zaprem.exe", v);
    DWORD dword = 0;
    EXPECT_TRUE(ReadRegDword(key, "EstimatedSize", &dword));
    EXPECT_EQ(1u, dword);   // a few small files, rounded up to one KiB
    EXPECT_TRUE(ReadRegDword(key, "NoModify", &dword));
    EXPECT_EQ(1u, dword);
    EXPECT_TRUE(ReadRegDword(key, "NoRepair", &dword));
    EXPECT_EQ(1u, dword);

    ZapremRun run;
    ASSERT_TRUE(RunZaprem(UninstallCommand(sc.product), IDYES, &run));
    EXPECT_EQ(std::string(sc.product) + " " + sc.version, run.confirm.caption);
    EXPECT_EQ(kDoneText, run.closing.text);
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << "differences from before the first installation:\n" << Lines(diff);
    for (const std::string& file : sc.userFiles)
        EXPECT_EQ(user, gd::FileBytes(file, "")) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, Reinstall,
    ::testing::Values(
        Scenario{"same_package_twice", "Round Trip Upgrade", "1.0", {},
                 {{"upgrade-v1-setup.exe", false, UpgradeDir(), ""}, {"upgrade-v1-setup.exe", false, UpgradeDir(), ""}},
                 UpgradeDir(), {"APP.EXE", "CONF.INI", "KEEP.DAT", "OLD.TXT"}},
        Scenario{"v1_then_v2", "Round Trip Upgrade", "2.0", {},
                 {{"upgrade-v1-setup.exe", false, UpgradeDir(), ""}, {"upgrade-v2-setup.exe", false, UpgradeDir(), ""}},
                 UpgradeDir(), {"NEW.TXT", "CHANGED.TXT", "OLD.TXT"}},
        Scenario{"user_file_kept_across_v1_v1_v2", "Round Trip Upgrade", "2.0", {UpgradeDir() + "\\CONF.INI"},
                 {{"upgrade-v1-setup.exe", false, UpgradeDir(), ""},
                  {"upgrade-v1-setup.exe", false, UpgradeDir(), ""},
                  {"upgrade-v2-setup.exe", false, UpgradeDir(), ""}},
                 UpgradeDir(), {"CONF.INI", "CONF.bak"}},
        // The if-newer row finds the same stamp the second time and is skipped.
        Scenario{"if_newer_row_skipped_on_reinstall", "Round Trip Upgrade", "1.0", {},
                 {{"upgrade-v1-setup.exe", false, UpgradeDir(), ""}, {"upgrade-v1-setup.exe", true, UpgradeDir(), ""}},
                 UpgradeDir(), {"KEEP.DAT"}},
        Scenario{"upgrade_into_another_directory", "Round Trip Upgrade", "2.0", {UpgradeDir() + "\\CONF.INI"},
                 {{"upgrade-v1-setup.exe", false, UpgradeDir(), ""},
                  {"upgrade-v2-setup.exe", false, UpgradeDir(), UpgradeDir() + " 2"}},
                 UpgradeDir() + " 2", {"NEW.TXT", "CONF.INI"}},
        Scenario{"upgrade_into_another_directory_quietly", "Round Trip Upgrade", "2.0", {},
                 {{"upgrade-v1-setup.exe", true, "", UpgradeDir()},
                  {"upgrade-v2-setup.exe", true, "", UpgradeDir() + " 2"},
                  {"upgrade-v2-setup.exe", false, UpgradeDir() + " 2", ""}},
                 UpgradeDir() + " 2", {"NEW.TXT"}},
        Scenario{"nested_tree_twice", "Round Trip Tree", "1.0", {},
                 {{"tree-setup.exe", false, TreeDir(), ""}, {"tree-setup.exe", false, TreeDir(), ""}},
                 TreeDir(), {"tree\\top.txt", "tree\\a\\one.txt", "tree\\a\\b\\two.txt",
                             "tree\\.config\\settings.ini"}}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
