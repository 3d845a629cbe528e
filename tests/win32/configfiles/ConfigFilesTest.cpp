// Files the user may change after the installation, with the real programs
// under Wine (every run unattended, standard error read from a file): a
// configuration file in each of its states before a reinstall, an upgrade
// that changes its default, and a removal; a backup-mode file edited between
// two installations; a file installed with uninstall = false.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "QuietRun.h"
#include "Snapshot.h"
#include "Wizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace gd;

namespace {

const char kPackages[] = CONFIGFILES_PACKAGES;
const char kProduct[] = "Cfg Test";
const char kKeptByRemoval[] = "zaprem: kept, changed since the installation: ";
const char kKeptHeading[] = "Kept as you changed them (the new version of each is beside it):";

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

std::string Destination()
{
    return ProgramFilesDir() + "\\" + kProduct;
}

std::string Path(const std::string& name)
{
    return Destination() + "\\" + name;
}

// The file's bytes, or "-" when there is none.
std::string Bytes(const std::string& name)
{
    std::string s;
    return ReadFileBytes(Path(name), &s) ? s : "-";
}

std::string Default(const std::string& name, int version)
{
    return name + " of version " + std::to_string(version) + "\r\n";
}

// setup.exe /S of version 1 or 2.
QuietRun Install(int version)
{
    return RunQuiet(Quote(std::string(kPackages) + "\\cfg" + std::to_string(version) + "-setup.exe") + " /S");
}

QuietRun Remove()
{
    return RunQuiet(WindowsDir() + "\\zaprem.exe /S " + Destination() + "\\install.log");
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// Nothing of the product left: no directory, no key.
void Clean()
{
    RemoveTree(Destination());
    DeleteRegTree(HKEY_LOCAL_MACHINE, ProductKey(kProduct));
}

class ConfigFiles : public ::testing::Test
{
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
};

// ---------------------------------------------------------------- the table

enum State { kAbsent, kThereBefore, kInstalledEdited, kInstalledUnchanged };
enum Action { kReinstall, kUpgrade, kRemoval };
const char* const kStateNames[] = {"absent", "there before the installation", "installed, then edited",
                                   "installed, unchanged"};
const char* const kActionNames[] = {"reinstall", "upgrade", "removal"};

const char kMine[] = "the user's own settings\r\n";
const char kEdited[] = "settings.ini as the user edited it\r\n";

// settings.ini and settings.ini.new after each action, from each state; "-"
// for none. After a removal the snapshot is also compared with the one
// taken before the first installation (the user's own file in place).
struct Expected
{
    State state;
    Action action;
    std::string file;
    std::string newFile;        // settings.ini.new
    bool named;                 // the run names settings.ini as kept
};

std::vector<Expected> Table()
{
    const std::string v1 = Default("settings.ini", 1), v2 = Default("settings.ini", 2);
    return {
        {kAbsent, kReinstall, v1, "-", false},
        {kAbsent, kUpgrade, v2, "-", false},
        {kAbsent, kRemoval, "-", "-", false},
        {kThereBefore, kReinstall, kMine, v1, true},
        {kThereBefore, kUpgrade, kMine, v2, true},
        // The user's own file is no file of the product's: no line names it.
        {kThereBefore, kRemoval, kMine, "-", false},
        {kInstalledEdited, kReinstall, kEdited, v1, true},
        {kInstalledEdited, kUpgrade, kEdited, v2, true},
        {kInstalledEdited, kRemoval, kEdited, "-", true},
        {kInstalledUnchanged, kReinstall, v1, "-", false},
        {kInstalledUnchanged, kUpgrade, v2, "-", false},
        {kInstalledUnchanged, kRemoval, "-", "-", false},
    };
}

TEST_F(ConfigFiles, EveryStateThroughReinstallUpgradeAndRemoval)
{
    for (const Expected& e : Table()) {
        SCOPED_TRACE(std::string(kStateNames[e.state]) + ", " + kActionNames[e.action]);
        Clean();
        if (e.state == kThereBefore) {
            ASSERT_TRUE(MakeDirs(Destination()));
            ASSERT_TRUE(WriteFileBytes(Path("settings.ini"), kMine));
        }
        const Snapshot userBefore = TakeSnapshot();
        QuietRun run = Install(1);
        ASSERT_EQ(0u, run.code) << run.error;
        EXPECT_EQ(e.state == kThereBefore, Has(run.error, kKeptHeading)) << run.error;
        if (e.state == kAbsent)
            ASSERT_TRUE(DeleteFileA(Path("settings.ini").c_str()));
        if (e.state == kInstalledEdited)
            ASSERT_TRUE(WriteFileBytes(Path("settings.ini"), kEdited));

        const std::string kept = Path("settings.ini") + " -> " + Path("settings.ini.new") + "\r\n";
        if (e.action == kRemoval) {
            run = Remove();
            ASSERT_EQ(0u, run.code) << run.error;
            EXPECT_EQ(e.named, Has(run.error, kKeptByRemoval + Path("settings.ini") + "\r\n")) << run.error;
        } else {
            run = Install(e.action == kReinstall ? 1 : 2);
            ASSERT_EQ(0u, run.code) << run.error;
            EXPECT_EQ(e.named, Has(run.error, kept)) << run.error;
            EXPECT_EQ(e.named, Has(run.error, kKeptHeading)) << run.error;
        }
        EXPECT_EQ(e.file, Bytes("settings.ini"));
        EXPECT_EQ(e.newFile, Bytes("settings.ini.new"));
        if (e.action != kRemoval)
            continue;
        // The rest of the product is gone: the machine is as before, but for
        // the configuration file that stays, in its directory, and the kept
        // file and the uninstaller.
        std::vector<std::string> expected = LeftOnPurpose(userBefore);
        const std::string dir = "dir   " + Destination();
        if (e.state == kInstalledEdited) {
            expected.push_back("+ " + dir);
            expected.push_back("+ file  " + Path("settings.ini"));
        }
        if (e.state != kThereBefore && !DirExists(Destination()))
            ADD_FAILURE() << "data.db (uninstall = false) went with the directory";
        expected.push_back("+ file  " + Path("data.db"));
        if (e.state != kInstalledEdited && e.state != kThereBefore)
            expected.push_back("+ " + dir);
        std::sort(expected.begin(), expected.end());
        std::vector<std::string> diff = Diff(userBefore, TakeSnapshot());
        std::sort(diff.begin(), diff.end());
        EXPECT_EQ(expected, diff) << Lines(diff);
    }
}

// The wizard's completed page names the file kept and its new version.
TEST_F(ConfigFiles, CompletedPageNamesTheKeptFile)
{
    ASSERT_TRUE(MakeDirs(Destination()));
    ASSERT_TRUE(WriteFileBytes(Path("settings.ini"), kMine));
    ASSERT_TRUE(SkipWindowManagerWaits("cfg1-setup.exe"));
    Process p;
    ASSERT_TRUE(p.Start(Quote(std::string(kPackages) + "\\cfg1-setup.exe"), TempDir()));
    for (int page : {kWelcome, kDestination, kReady}) {
        ASSERT_TRUE(WaitPage(p, page)) << PageName(page);
        ASSERT_TRUE(Next(p)) << PageName(page);
    }
    WizardState s;
    ASSERT_TRUE(WaitPage(p, kCompleted, &s));
    EXPECT_EQ(std::string(kKeptHeading) + "\n" + Path("settings.ini") + " -> " + Path("settings.ini.new") + "\n",
              GetText(s.page, 209));
    ASSERT_TRUE(Next(p));
    DWORD code = 0xdead;
    ASSERT_TRUE(p.WaitExit(&code));
    EXPECT_EQ(0u, code);
    EXPECT_EQ(kMine, Bytes("settings.ini"));
    EXPECT_EQ(Default("settings.ini", 1), Bytes("settings.ini.new"));
    EXPECT_EQ(0u, Remove().code);
}

// ---------------------------------------------------------------- backup mode

// prefs.txt (mode "backup") that the user edits after the first
// installation: the reinstall backs the edits up as a file of the user's,
// and the removal gives them back.
TEST_F(ConfigFiles, BackupModeKeepsAnEditAcrossAReinstall)
{
    QuietRun run = Install(1);
    ASSERT_EQ(0u, run.code) << run.error;
    EXPECT_EQ("-", Bytes("prefs.bak"));
    // Unchanged: replaced with no backup, as before.
    run = Install(1);
    ASSERT_EQ(0u, run.code) << run.error;
    EXPECT_EQ("-", Bytes("prefs.bak"));
    ASSERT_TRUE(WriteFileBytes(Path("prefs.txt"), "my prefs\r\n"));
    run = Install(1);
    ASSERT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(Default("prefs.txt", 1), Bytes("prefs.txt"));
    EXPECT_EQ("my prefs\r\n", Bytes("prefs.bak"));
    run = Remove();
    ASSERT_EQ(0u, run.code) << run.error;
    EXPECT_EQ("my prefs\r\n", Bytes("prefs.txt"));
    EXPECT_EQ("-", Bytes("prefs.bak"));
}

// ---------------------------------------------------------------- uninstall = false

// data.db is installed, replaced by the upgrade and left by the removal; the
// log never names it.
TEST_F(ConfigFiles, FileKeptOnRemovalOutlivesUpgradeAndRemoval)
{
    QuietRun run = Install(1);
    ASSERT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(Default("data.db", 1), Bytes("data.db"));
    EXPECT_FALSE(Has(Bytes("install.log"), "data.db"));
    run = Install(2);
    ASSERT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(Default("data.db", 2), Bytes("data.db"));
    EXPECT_FALSE(Has(Bytes("install.log"), "data.db"));
    run = Remove();
    ASSERT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(Default("data.db", 2), Bytes("data.db"));
    EXPECT_EQ(std::vector<std::string>{"data.db"}, ListDir(Destination()));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey(kProduct)));
}

// ---------------------------------------------------------------- the hash file

// A hash file someone rewrote (here: to say the user's edit is what the
// product wrote) is refused: the removal changes nothing, as for a changed log.
TEST_F(ConfigFiles, ForgedHashFileRefusesTheRemoval)
{
    QuietRun run = Install(1);
    ASSERT_EQ(0u, run.code) << run.error;
    std::string hashes;
    ASSERT_TRUE(ReadFileBytes(Path("install.cfh"), &hashes));
    EXPECT_TRUE(Has(hashes, " c " + Path("settings.ini") + "\n")) << hashes;
    std::string value;
    EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey(kProduct), "ConfigFilesSHA256", &value));
    EXPECT_EQ(64u, value.size());
    hashes[0] = hashes[0] == '0' ? '1' : '0';
    ASSERT_TRUE(WriteFileBytes(Path("install.cfh"), hashes));
    run = Remove();
    EXPECT_EQ(2u, run.code) << run.error;
    EXPECT_EQ(Default("app.exe", 1), Bytes("app.exe"));
    EXPECT_EQ(Default("settings.ini", 1), Bytes("settings.ini"));
    EXPECT_TRUE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey(kProduct)));
}

}  // namespace
