// What an installation trusts, tried from outside with the real programs:
// a reinstallation over a forged log, links in the destination (Unix symbolic
// links stand for junctions under Wine; RunTrust.cmake makes them), rows that
// Windows takes for one file, a file two products share, and relative targets.
// Every run is unattended (/S); standard error is read from a file.
#include "GuiDriver.h"
#include "PrefixReady.h"
#include "QuietRun.h"
#include "Snapshot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

const char kPackages[] = TRUST_PACKAGES;
const std::string kRoot = "C:\\trust";
const char kSharedKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
const char kUserFile[] = "not the product's\r\n";
const char kLeftAlone[] = "zaprem: left alone, the path leads elsewhere through a link or junction: ";

const auto* const kPrefixReady = ::testing::AddGlobalTestEnvironment(new PrefixReady({"setup.exe", "zaprem.exe"}));

std::string Contents(const std::string& path)
{
    std::string s;
    return ReadFileBytes(path, &s) ? s : "<no file " + path + ">";
}

// setup.exe /S of one of RunTrust.cmake's installers, started in dir (which
// holds no install.1).
QuietRun Install(const std::string& name, const std::string& dir = kRoot)
{
    return RunQuiet(Quote(std::string(kPackages) + "\\" + name + "-setup.exe") + " /S", dir);
}

QuietRun Remove(const std::string& destination, const std::string& dir = kRoot)
{
    return RunQuiet(WindowsDir() + "\\zaprem.exe /S " + destination + "\\install.log", dir);
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// ---------------------------------------------------------------- links

// First run: the installation whose directory a user then replaces by a link.
TEST(Links, InstalledBeforeTheLinkIsMade)
{
    const QuietRun run = Install("links");
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_TRUE(FileExists(kRoot + "\\links\\sub\\victim.txt"));
}

// Second run: the log is the one the installation sealed, and it names
// C:\trust\links\sub\victim.txt, which now leads to C:\trust\outside.
TEST(Links, RemovalAfterTheLinkLeavesWhatItLeadsTo)
{
    const QuietRun run = Remove(kRoot + "\\links");
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(kUserFile, Contents(kRoot + "\\outside\\victim.txt"));
    EXPECT_FALSE(FileExists(kRoot + "\\links\\own.txt"));
    EXPECT_TRUE(Has(run.error, kLeftAlone + kRoot + "\\links\\sub\\victim.txt\r\n")) << run.error;
    EXPECT_TRUE(Has(run.error, kLeftAlone + kRoot + "\\links\\sub\r\n")) << run.error;
    EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Trust Links")));
}

// A file in a directory that is a link before the installation: the
// installer does not replace what the link leads to, and says so.
TEST(Links, InstallerDoesNotReplaceWhatALinkLeadsTo)
{
    QuietRun run = Install("before");
    EXPECT_EQ(3u, run.code) << run.error;
    EXPECT_EQ(kUserFile, Contents(kRoot + "\\outside-before\\victim.txt"));
    EXPECT_TRUE(FileExists(kRoot + "\\before\\own.txt"));
    EXPECT_TRUE(Has(run.error, kRoot + "\\before\\sub\\victim.txt")) << run.error;
    run = Remove(kRoot + "\\before");
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_EQ(kUserFile, Contents(kRoot + "\\outside-before\\victim.txt"));
    EXPECT_FALSE(FileExists(kRoot + "\\before\\own.txt"));
}

// ---------------------------------------------------------------- a forged log

// A user who can write the destination adds a line to the log, or changes
// one, and the administrator installs the same package again: the earlier
// log is refused as zaprem refuses it, so the forged line goes into no new
// log, and removal leaves the system file.
TEST(ForgedLog, IsNotCarriedIntoTheNextLog)
{
    const std::string dest = kRoot + "\\forge";
    const std::string victim = kRoot + "\\system\\victim.dll";
    const std::string forged = "CopyFile " + victim;
    for (int changeALine = 0; changeALine < 2; ++changeALine) {
        SCOPED_TRACE(changeALine ? "a line changed" : "a line added");
        MakeDirs(kRoot + "\\system");
        ASSERT_TRUE(WriteFileBytes(victim, "a system file"));
        QuietRun run = Install("forge");
        ASSERT_EQ(0u, run.code) << run.error;
        std::string log = Contents(dest + "\\install.log");
        const std::string own = "CopyFile " + dest + "\\own.txt";
        ASSERT_TRUE(Has(log, own)) << log;
        if (changeALine)
            log.replace(log.find(own), own.size(), forged);
        else
            log.insert(log.find("\r\n") + 2, forged + "\r\n");
        ASSERT_TRUE(WriteFileBytes(dest + "\\install.log", log));
        // zaprem refuses the forged log.
        run = Remove(dest);
        EXPECT_EQ(2u, run.code) << run.error;

        run = Install("forge");
        EXPECT_EQ(0u, run.code) << run.error;
        EXPECT_TRUE(Has(run.error, "The record of the earlier installation, " + dest +
                                       "\\install.log, has been changed since it was written and will not be used.\r\n"))
            << run.error;
        EXPECT_FALSE(Has(Contents(dest + "\\install.log"), forged));
        EXPECT_EQ(log, Contents(dest + "\\install-changed.log")) << "kept for an administrator";
        run = Remove(dest);
        EXPECT_EQ(0u, run.code) << run.error;
        EXPECT_EQ("a system file", Contents(victim));
        EXPECT_FALSE(FileExists(dest + "\\own.txt"));
        EXPECT_FALSE(RegKeyExists(HKEY_LOCAL_MACHINE, ProductKey("Trust Forge")));
        RemoveTree(dest);
    }
}

// ---------------------------------------------------------------- names

// Raw rows that Windows takes for one file: é.ini after É.ini in backup mode
// would delete the user's é.bak, and c.bak. would write over c.bak. The
// installer refuses the second row of each pair; the user's files stay.
TEST(Names, RowsOfOneNameAreRefusedAtRunTime)
{
    const std::string dest = kRoot + "\\names";
    MakeDirs(dest);
    ASSERT_TRUE(WriteFileBytes(dest + "\\\xE9.ini", "the user's e"));
    ASSERT_TRUE(WriteFileBytes(dest + "\\c.ini", "the user's c"));
    const QuietRun run = Install("names");
    EXPECT_EQ(3u, run.code) << run.error;
    EXPECT_EQ("the user's e", Contents(dest + "\\\xE9.bak"));
    EXPECT_EQ("the user's c", Contents(dest + "\\c.bak"));
    EXPECT_TRUE(Has(run.error, dest + "\\\xC9.ini")) << run.error;
    EXPECT_TRUE(Has(run.error, dest + "\\c.bak.")) << run.error;
    RemoveTree(dest);
}

// ---------------------------------------------------------------- relative targets

// A raw row with a relative target lands below the destination, whatever
// directory the installer is started in, and is logged there; a removal
// started from another directory touches nothing in it.
TEST(Relative, TargetsGoBelowTheDestination)
{
    const std::string dest = kRoot + "\\relative";
    const std::string first = kRoot + "\\cwd-install", second = kRoot + "\\cwd-remove";
    for (const std::string& dir : {first, second}) {
        MakeDirs(dir + "\\notes-dir");
        ASSERT_TRUE(WriteFileBytes(dir + "\\notes.txt", kUserFile));
    }
    QuietRun run = Install("relative", first);
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_TRUE(FileExists(dest + "\\notes.txt"));
    EXPECT_EQ(kUserFile, Contents(first + "\\notes.txt"));
    const std::string log = Contents(dest + "\\install.log");
    EXPECT_TRUE(Has(log, "\r\nCopyFile " + dest + "\\notes.txt\r\n")) << log;
    EXPECT_TRUE(Has(log, "\r\nCreateFolder " + dest + "\\notes-dir\r\n")) << log;
    run = Remove(dest, second);
    EXPECT_EQ(0u, run.code) << run.error;
    EXPECT_FALSE(FileExists(dest + "\\notes.txt"));
    for (const std::string& dir : {first, second}) {
        EXPECT_EQ(kUserFile, Contents(dir + "\\notes.txt")) << dir;
        EXPECT_TRUE(DirExists(dir + "\\notes-dir")) << dir;
    }
}

// ---------------------------------------------------------------- shared files

// The system's count of a shared file; -1 when there is none.
long SharedCount(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSharedKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return -1;
    DWORD type = 0, value = 0, size = sizeof value;
    const LONG result = RegQueryValueExA(key, path.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_DWORD ? static_cast<long>(value) : -1;
}

// Products A and B both install C:\trust\common\shared.dll (B finds A's copy
// of the same stamp and skips it as not newer): in either order of removal
// the file stays until the last of them goes.
TEST(Shared, TheFileStaysUntilTheLastProductIsRemoved)
{
    const std::string dll = kRoot + "\\common\\shared.dll";
    const std::string a = kRoot + "\\shared-a", b = kRoot + "\\shared-b";
    for (int aFirst = 0; aFirst < 2; ++aFirst) {
        SCOPED_TRACE(aFirst ? "A removed first" : "B removed first");
        QuietRun run = Install("shared-a");
        ASSERT_EQ(0u, run.code) << run.error;
        run = Install("shared-b");
        ASSERT_EQ(0u, run.code) << run.error;
        EXPECT_EQ(2, SharedCount(dll));
        for (const std::string& dest : {a, b})
            EXPECT_TRUE(Has(Contents(dest + "\\install.log"), "\r\nSharedFile " + dll + "\r\n")) << dest;
        run = Remove(aFirst ? a : b);
        EXPECT_EQ(0u, run.code) << run.error;
        EXPECT_TRUE(FileExists(dll));
        EXPECT_EQ(1, SharedCount(dll));
        run = Remove(aFirst ? b : a);
        EXPECT_EQ(0u, run.code) << run.error;
        EXPECT_FALSE(FileExists(dll));
        EXPECT_EQ(-1, SharedCount(dll));
        EXPECT_FALSE(FileExists(a + "\\own.txt"));
        EXPECT_FALSE(FileExists(b + "\\own.txt"));
    }
}

}  // namespace
