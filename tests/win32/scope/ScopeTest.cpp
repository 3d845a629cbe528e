// Scopes, installed and removed by the real programs under Wine (/S, then
// the entry's QuietUninstallString as the whole command line): a package for
// the user alone writes nothing of the machine's; one for every user puts its
// shortcuts in the common Programs folder, and its removal finds them there
// whatever the user's own Shell Folders value says; a package without the
// extension record keeps the installing user's Programs folder; an earlier
// installation decides the scope of the next one.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

const char kPackages[] = SCOPE_PACKAGES;
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

// Runs command (the whole command line) in dir; its exit code, or -1.
long RunCommand(const std::string& command, const std::string& dir = "")
{
    Process p;
    if (!p.Start(command, dir))
        return -1;
    DWORD code = 0;
    return p.WaitExit(&code) ? static_cast<long>(code) : -1;
}

class Scope : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_scratch = TempDir() + "\\scope";
        Clean();
        ASSERT_TRUE(MakeDirs(m_scratch));
        // The user's program files and Uninstall key are there before, as on
        // Windows 10 (the parent key, like the machine's, is never removed).
        ASSERT_TRUE(MakeDirs(UserProgramFilesDir()));
        HKEY key;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyA(HKEY_CURRENT_USER, kUninstallKey, &key));
        RegCloseKey(key);
        ASSERT_FALSE(CommonProgramsFolder().empty());
    }
    void TearDown() override { Clean(); }

    void Clean()
    {
        RemoveTree(m_scratch);
        RemoveTree("C:\\scope-elsewhere");
        DeleteFileA((WindowsDir() + "\\ZAPREM.EXE").c_str());
        RegDeleteKeyValueA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs",
                           (WindowsDir() + "\\ZAPREM.EXE").c_str());
        for (const char* product : {"Scope user", "Scope machine", "Scope either"}) {
            for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
                DeleteRegTree(root, ProductKey(product));
            RemoveTree(ProgramFilesDir() + "\\" + product);
            RemoveTree(UserProgramFilesDir() + "\\" + product);
            RemoveTree(ProgramsFolder() + "\\" + product);
            RemoveTree(CommonProgramsFolder() + "\\" + product);
        }
    }

    // setup.exe /S of a package from RunScope.cmake; its exit code.
    long Install(const std::string& name, const std::string& arguments = "")
    {
        const std::string setup = m_scratch + "\\" + name + "-setup.exe";
        EXPECT_TRUE(CopyFileA((std::string(kPackages) + "\\" + name + "-setup.exe").c_str(), setup.c_str(), FALSE));
        return RunCommand(Quote(setup) + " /S" + arguments, m_scratch);
    }

    // The entry's quiet removal, below root.
    long Remove(HKEY root, const std::string& product)
    {
        std::string command;
        EXPECT_TRUE(ReadRegString(root, ProductKey(product), "QuietUninstallString", &command)) << product;
        return command.empty() ? -1 : RunCommand(command);
    }

    std::string m_scratch;
};

TEST_F(Scope, UserPackageWritesOnlyTheUsersPlacesAndItsRemovalTakesThemAway)
{
    const Snapshot before = TakeSnapshot();
    ASSERT_EQ(0, Install("user"));
    const std::string dest = UserProgramFilesDir() + "\\Scope user";
    const std::string key = ProductKey("Scope user");
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, key)) << "HKLM untouched";
    std::string value;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "UninstallString", &value));
    EXPECT_EQ(dest + "\\zaprem.exe " + dest + "\\install.log", value);
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "QuietUninstallString", &value));
    EXPECT_EQ(dest + "\\zaprem.exe /S " + dest + "\\install.log", value);
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "DisplayName", &value));
    EXPECT_EQ("Scope user 1.0", value);
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "InstallLocation", &value));
    EXPECT_EQ(dest, value);
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "InstallScope", &value));
    EXPECT_EQ("user", value);
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, key, "InstallLogSHA256", &value));
    EXPECT_EQ(64u, value.size());
    EXPECT_TRUE(FileExists(dest + "\\readme.txt"));
    EXPECT_TRUE(FileExists(dest + "\\ZAPREM.EXE"));
    EXPECT_TRUE(FileExists(ProgramsFolder() + "\\Scope user\\Scope Readme.lnk"));
    // Nothing in the Windows directory, the common Programs folder or HKLM.
    std::vector<std::string> added;
    for (const std::string& line : Diff(before, TakeSnapshot()))
        if (line.find(dest) == std::string::npos && line.find(ProgramsFolder() + "\\Scope user") == std::string::npos &&
            line.find("HKCU\\" + key) == std::string::npos)
            added.push_back(line);
    EXPECT_TRUE(added.empty()) << Lines(added);

    ASSERT_EQ(0, Remove(HKEY_CURRENT_USER, "Scope user"));
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << Lines(diff);
}

TEST_F(Scope, MachinePackagePutsShortcutsInTheCommonFolderAndRemovesThemFromThere)
{
    const Snapshot before = TakeSnapshot();
    ASSERT_EQ(0, Install("machine"));
    const std::string common = CommonProgramsFolder() + "\\Scope machine";
    EXPECT_TRUE(FileExists(common + "\\Scope Readme.lnk"));
    EXPECT_FALSE(DirExists(ProgramsFolder() + "\\Scope machine"));
    EXPECT_TRUE(FileExists(ProgramFilesDir() + "\\Scope machine\\readme.txt"));
    std::string value;
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey("Scope machine"), "InstallScope", &value));
    EXPECT_EQ("machine", value);
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, ProductKey("Scope machine")));

    // The user's own Programs folder pointed elsewhere, holding a shortcut of
    // the same name: the removal takes nothing from there.
    std::string programs;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, kShellFolders, "Programs", &programs));
    ASSERT_TRUE(MakeDirs("C:\\scope-elsewhere\\Scope machine"));
    ASSERT_TRUE(CopyFileA((common + "\\Scope Readme.lnk").c_str(), "C:\\scope-elsewhere\\Scope machine\\Scope Readme.lnk",
                          FALSE));
    HKEY shell;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_SET_VALUE, &shell));
    const char elsewhere[] = "C:\\scope-elsewhere";
    RegSetValueExA(shell, "Programs", 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere), sizeof elsewhere);
    const long removed = Remove(HKEY_LOCAL_MACHINE, "Scope machine");
    RegSetValueExA(shell, "Programs", 0, REG_SZ, reinterpret_cast<const BYTE*>(programs.c_str()),
                   static_cast<DWORD>(programs.size() + 1));
    RegCloseKey(shell);
    EXPECT_EQ(0, removed);
    EXPECT_TRUE(FileExists("C:\\scope-elsewhere\\Scope machine\\Scope Readme.lnk"));
    EXPECT_TRUE(DirExists("C:\\scope-elsewhere\\Scope machine"));
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << Lines(diff);
}

// The package as the record alone describes it: its extension record and
// check block cut off, as install.1 beside the stub.
TEST_F(Scope, PackageWithoutTheExtensionRecordKeepsTheUsersProgramsFolder)
{
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(std::string(kPackages) + "\\machine.1", &bytes));
    const size_t at = bytes.rfind(std::string("ONDXEXT\x01", 8));
    ASSERT_NE(std::string::npos, at);
    bytes.resize(at);
    FILE* f = fopen((m_scratch + "\\install.1").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    ASSERT_TRUE(CopyFileA((std::string(kPackages) + "\\stub.exe").c_str(), (m_scratch + "\\setup.exe").c_str(), FALSE));

    const Snapshot before = TakeSnapshot();
    ASSERT_EQ(0, RunCommand(Quote(m_scratch + "\\setup.exe") + " /S", m_scratch));
    EXPECT_TRUE(FileExists(ProgramsFolder() + "\\Scope machine\\Scope Readme.lnk"));
    EXPECT_FALSE(DirExists(CommonProgramsFolder() + "\\Scope machine"));
    std::string value;
    EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey("Scope machine"), "InstallScope", &value));
    ASSERT_EQ(0, Remove(HKEY_LOCAL_MACHINE, "Scope machine"));
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << Lines(diff);
}

// An either package goes where /CURRENTUSER or /ALLUSERS says; a package
// that allows no such scope refuses the switch (4) and writes nothing.
TEST_F(Scope, EitherPackageTakesTheScopeTheSwitchNames)
{
    const Snapshot before = TakeSnapshot();
    ASSERT_EQ(0, Install("either", " /CURRENTUSER"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Scope either")));
    std::string value;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, ProductKey("Scope either"), "InstallScope", &value));
    EXPECT_EQ("user", value);
    EXPECT_TRUE(FileExists(UserProgramFilesDir() + "\\Scope either\\readme.txt"));
    EXPECT_TRUE(FileExists(ProgramsFolder() + "\\Scope either\\Scope Readme.lnk"));
    ASSERT_EQ(0, Remove(HKEY_CURRENT_USER, "Scope either"));
    std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << Lines(diff);

    ASSERT_EQ(0, Install("either", " /ALLUSERS"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, ProductKey("Scope either")));
    ASSERT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, ProductKey("Scope either"), "InstallScope", &value));
    EXPECT_EQ("machine", value);
    EXPECT_TRUE(FileExists(ProgramFilesDir() + "\\Scope either\\readme.txt"));
    EXPECT_TRUE(FileExists(CommonProgramsFolder() + "\\Scope either\\Scope Readme.lnk"));
    ASSERT_EQ(0, Remove(HKEY_LOCAL_MACHINE, "Scope either"));
    diff = Diff(before, TakeSnapshot());
    EXPECT_EQ(LeftOnPurpose(before), diff) << Lines(diff);

    const Snapshot untouched = TakeSnapshot();
    EXPECT_EQ(4, Install("user", " /ALLUSERS"));
    EXPECT_EQ(4, Install("machine", " /CURRENTUSER"));
    diff = Diff(untouched, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << Lines(diff);
}

// An earlier installation decides: the either package stays in the scope it
// finds, and a package whose declared scope cannot hold it is refused (13)
// with nothing written.
TEST_F(Scope, AnEarlierInstallationKeepsItsScope)
{
    ASSERT_EQ(0, Install("either-as-user"));
    ASSERT_TRUE(RegKeyExists(HKEY_CURRENT_USER, ProductKey("Scope either")));
    ASSERT_EQ(0, Install("either"));
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Scope either"))) << "no second entry";
    std::string value;
    ASSERT_TRUE(ReadRegString(HKEY_CURRENT_USER, ProductKey("Scope either"), "InstallScope", &value));
    EXPECT_EQ("user", value);
    const Snapshot before = TakeSnapshot();
    EXPECT_EQ(13, Install("either-as-machine"));
    const std::vector<std::string> diff = Diff(before, TakeSnapshot());
    EXPECT_TRUE(diff.empty()) << Lines(diff);
    ASSERT_EQ(0, Remove(HKEY_CURRENT_USER, "Scope either"));
    EXPECT_FALSE(RegKeyExists(HKEY_CURRENT_USER, ProductKey("Scope either")));
    EXPECT_FALSE(DirExists(UserProgramFilesDir() + "\\Scope either"));
}

// The Windows directory's uninstaller, counted by each machine installation
// of a declared scope: the first of two removals leaves it, the second has
// the restart delete it. A newer build there stays, an older one is replaced.
const char kSharedFiles[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

// The uninstaller's bytes with its FILEVERSION's high word set to major.
std::string WithMajorVersion(std::string bytes, unsigned major)
{
    const size_t at = bytes.find(std::string("\xBD\x04\xEF\xFE", 4));
    if (at != std::string::npos)
        bytes[at + 10] = static_cast<char>(major), bytes[at + 11] = 0;
    return at == std::string::npos ? "" : bytes;
}

// Whether the system's PendingFileRenameOperations names path.
bool DeletedAtRestart(const std::string& path)
{
    std::string pending(65536, '\0');
    DWORD size = static_cast<DWORD>(pending.size());
    if (RegGetValueA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager",
                     "PendingFileRenameOperations", RRF_RT_REG_MULTI_SZ, nullptr, &pending[0], &size) != ERROR_SUCCESS)
        return false;
    for (char& c : pending)
        c = c ? c : ' ';
    return Lower(pending).find(Lower(path) + " ") != std::string::npos;
}

TEST_F(Scope, TheSharedUninstallerGoesWithTheLastMachineRemoval)
{
    const std::string zaprem = WindowsDir() + "\\ZAPREM.EXE";
    ASSERT_EQ(0, Install("machine"));
    ASSERT_EQ(0, Install("either", " /ALLUSERS"));
    DWORD count = 0, size = sizeof count;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueA(HKEY_LOCAL_MACHINE, kSharedFiles, zaprem.c_str(), RRF_RT_REG_DWORD, nullptr,
                                          &count, &size));
    EXPECT_EQ(2u, count);
    ASSERT_EQ(0, Remove(HKEY_LOCAL_MACHINE, "Scope machine"));
    EXPECT_TRUE(FileExists(zaprem));
    ASSERT_EQ(0, Remove(HKEY_LOCAL_MACHINE, "Scope either"));
    EXPECT_TRUE(DeletedAtRestart(zaprem));
    ASSERT_EQ(0, RunCommand("wineboot.exe -r"));
    EXPECT_FALSE(FileExists(zaprem));

    // A newer build there is kept; an older one gives way.
    ASSERT_EQ(0, Install("machine"));
    std::string built;
    ASSERT_TRUE(ReadFileBytes(zaprem, &built));
    for (unsigned major : {200u, 0u}) {
        const std::string there = WithMajorVersion(built, major);
        ASSERT_FALSE(there.empty());
        FILE* f = fopen(zaprem.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(there.data(), 1, there.size(), f);
        fclose(f);
        ASSERT_EQ(0, Install("machine"));
        std::string now;
        ASSERT_TRUE(ReadFileBytes(zaprem, &now));
        EXPECT_EQ(major == 200u ? there : built, now) << major;
    }
    // An installation before the restart withdraws the deletion.
    ASSERT_EQ(0, Remove(HKEY_LOCAL_MACHINE, "Scope machine"));
    ASSERT_TRUE(DeletedAtRestart(zaprem));
    ASSERT_EQ(0, Install("machine"));
    EXPECT_FALSE(DeletedAtRestart(zaprem));
    ASSERT_EQ(0, Remove(HKEY_LOCAL_MACHINE, "Scope machine"));
    EXPECT_FALSE(DeletedAtRestart(zaprem));
    EXPECT_TRUE(FileExists(zaprem));
}

}  // namespace
