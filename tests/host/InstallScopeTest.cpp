// The install scope: its keys, the uninstaller's and the log's places, and
// the uninstall commands formatted and read back.
#include <gtest/gtest.h>

#include <string>

#include "engine/InstallScope.h"
#include "platform/fake/FakePlatform.h"

namespace {

// The two constants belong together: kCommand ends in exactly the text of kLog, so the tests below
// can expect the one to name the other.
const char kLog[] = "C:\\MyApp\\install.log";
const char kCommand[] = "C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log";

TEST(InstallScope, MachineScopeNamesItsKeysBelowTheMachineRoot)
{
    // Root, key and formats are asked of the scope object, so code that holds a scope need not
    // know which root it works under.
    const CInstallScope scope = CInstallScope::Machine();
    EXPECT_EQ(static_cast<int>(PlatRoot::Machine), static_cast<int>(scope.Root()));
    EXPECT_STREQ("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall", scope.UninstallKey());
    // The filler text shows that the call really wrote the buffer. The refused name further down
    // is too long by a few bytes: the Uninstall key has 51 characters, and with the backslash, 210
    // letters and the zero byte that makes 263 against 256.
    char key[256] = "Overwrite Me";
    ASSERT_EQ(1, scope.FormatProductKey("MyApp", key, sizeof key));
    EXPECT_STREQ("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp", key);
    // A key that does not fit is refused, not cut.
    EXPECT_EQ(0, scope.FormatProductKey(std::string(210, 'p').c_str(), key, sizeof key));
}

TEST(InstallScope, UninstallerAndLogPlaces)
{
    const CInstallScope scope = CInstallScope::Machine();
    const struct
    {
        // The three format methods share one signature, so a member pointer lets a single loop put
        // them through the same size checks.
        int (CInstallScope::*format)(const char*, char*, int) const;
        // The folder the name is joined to. An empty one is accepted and gives a path that starts
        // with the backslash.
        const char* from;
        const char* expected;
    } cases[] = {
        {&CInstallScope::FormatUninstallerPath, "C:\\WINDOWS", "C:\\WINDOWS\\ZAPREM.EXE"},
        {&CInstallScope::FormatUninstallerName, "C:\\WINDOWS", "C:\\WINDOWS\\zaprem.exe"},
        {&CInstallScope::FormatLogPath, "D:\\Apps\\MyApp", "D:\\Apps\\MyApp\\install.log"},
        {&CInstallScope::FormatLogPath, "", "\\install.log"},
    };
    for (const auto& c : cases) {
        char text[256] = "Overwrite Me";
        ASSERT_EQ(1, (scope.*c.format)(c.from, text, sizeof text)) << c.expected;
        EXPECT_STREQ(c.expected, text);
        // One byte short of the text and its zero byte: refused.
        const int exact = static_cast<int>(strlen(c.expected)) + 1;
        // The size argument counts the zero byte. C:\WINDOWS\ZAPREM.EXE has 21 characters, so a
        // size of 22 succeeds and 21 returns 0.
        EXPECT_EQ(1, (scope.*c.format)(c.from, text, exact)) << c.expected;
        EXPECT_EQ(0, (scope.*c.format)(c.from, text, exact - 1)) << c.expected;
    }
    // The bare file name is in upper case while the commands carry it in lower case. Both reach
    // the same file on Windows, and the parser accepts either.
    EXPECT_STREQ("ZAPREM.EXE", scope.UninstallerFile());
}

// Formatting and parsing must stay inverse: whatever directory goes into a command has to come out
// of it unchanged. A change to one side without the other breaks this test.
TEST(InstallScope, CommandsAreFormattedAndParsedBack)
{
    const CInstallScope scope = CInstallScope::Machine();
    const struct
    {
        const char* windows;
        const char* directory;
        // With 1 the switch /S and a space stand between the program and the log. The same value
        // has to be given when the command is read back.
        int quiet;
        const char* command;
    } cases[] = {
        {"C:\\WINDOWS", "D:\\Apps\\MyApp", 0, "C:\\WINDOWS\\zaprem.exe D:\\Apps\\MyApp\\install.log"},
        {"C:\\WINDOWS", "D:\\Apps\\MyApp", 1, "C:\\WINDOWS\\zaprem.exe /S D:\\Apps\\MyApp\\install.log"},
        // Not quoted: spaces stay as they are.
        {"C:\\windows", "C:\\Program Files\\My App", 0,
         "C:\\windows\\zaprem.exe C:\\Program Files\\My App\\install.log"},
        // A destination that holds the program's name is read back whole.
        {"C:\\WINDOWS", "D:\\zaprem.exe x", 0, "C:\\WINDOWS\\zaprem.exe D:\\zaprem.exe x\\install.log"},
        {"C:\\WINDOWS", "D:\\zaprem.exe /S x", 1, "C:\\WINDOWS\\zaprem.exe /S D:\\zaprem.exe /S x\\install.log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        char command[256] = "Overwrite Me";
        ASSERT_EQ(1, scope.FormatUninstallCommand(c.windows, c.directory, c.quiet, command, sizeof command));
        EXPECT_STREQ(c.command, command);
        char directory[256] = "Overwrite Me";
        // The command has no quotes, so the parser must find the end of the program itself. It
        // splits after the first zaprem.exe: in the row with D:\zaprem.exe x, a split at the last
        // one would give a path that starts at x. The result is the log's path, and the buffer
        // receives that path without \install.log.
        const char* log = scope.ParseUninstallCommand(command, c.quiet, directory, sizeof directory);
        ASSERT_NE(nullptr, log);
        EXPECT_STREQ(c.directory, directory);
        char expectedLog[256];
        ASSERT_EQ(1, scope.FormatLogPath(c.directory, expectedLog, sizeof expectedLog));
        EXPECT_STREQ(expectedLog, log);
        // The log made by FormatLogPath must also be recognised in the command, so that all the
        // methods agree on one spelling of the path.
        EXPECT_EQ(1, scope.CommandNamesLog(command, c.quiet, expectedLog));
    }
    char command[256];
    // Program and space take 22 characters, the directory 230 and \install.log 12. That is 264
    // before the zero byte, so the command is refused for a buffer of 256.
    EXPECT_EQ(0, scope.FormatUninstallCommand("C:\\WINDOWS", std::string(230, 'd').c_str(), 0, command,
                                              sizeof command));
}

// The directory comes back in the command's own spelling, even where the names were matched
// without regard to case. Parsing is stricter than formatting: FormatLogPath accepts an empty
// directory, but a command with nothing before \install.log is refused.
TEST(InstallScope, ParsingIgnoresTheCaseOfTheNamesAndRefusesOtherCommands)
{
    const CInstallScope scope = CInstallScope::Machine();
    const struct
    {
        const char* command;
        // Tells the parser which form to expect. With 1 a command without /S is refused; with 0
        // the switch is not recognised and ends up in the directory.
        int quiet;
        const char* directory;  // null: refused
    } cases[] = {
        {kCommand, 0, "C:\\MyApp"},
        {"c:\\windows\\ZAPREM.EXE c:\\myapp\\INSTALL.LOG", 0, "c:\\myapp"},
        {"C:\\WINDOWS\\zaprem.exe /S C:\\MyApp\\install.log", 1, "C:\\MyApp"},
        // The switch is read exactly; without it, it is part of the path.
        {"C:\\WINDOWS\\zaprem.exe /s C:\\MyApp\\install.log", 1, nullptr},
        {kCommand, 1, nullptr},
        {"C:\\WINDOWS\\zaprem.exe /S C:\\MyApp\\install.log", 0, "/S C:\\MyApp"},
        // Malformed: no log name, another name, no directory, no program.
        {"C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log ", 0, nullptr},
        {"C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.lo", 0, nullptr},
        {"C:\\WINDOWS\\zaprem.exe C:\\MyApp\\xinstall.log", 0, nullptr},
        {"C:\\WINDOWS\\zaprem.exe \\install.log", 0, nullptr},
        {"C:\\WINDOWS\\zaprem.exe install.log", 0, nullptr},
        {"C:\\WINDOWS\\zaprem.exe", 0, nullptr},
        {"C:\\WINDOWS\\zaprem.exeC:\\MyApp\\install.log", 0, nullptr},
        {"C:\\WINDOWS\\other.exe C:\\MyApp\\install.log", 0, nullptr},
        {"C:\\MyApp\\install.log", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        char directory[256] = "Overwrite Me";
        const char* log = scope.ParseUninstallCommand(c.command, c.quiet, directory, sizeof directory);
        if (c.directory == nullptr) {
            EXPECT_EQ(nullptr, log);
            // A refusal must leave the caller's buffer as it was, so the filler text has to
            // survive.
            EXPECT_STREQ("Overwrite Me", directory);
        } else {
            ASSERT_NE(nullptr, log);
            EXPECT_STREQ(c.directory, directory);
        }
    }
    // A directory longer than the caller's buffer is refused.
    const std::string deep = "C:\\WINDOWS\\zaprem.exe C:\\" + std::string(253, 'd') + "\\install.log";
    char directory[256];
    EXPECT_EQ(nullptr, scope.ParseUninstallCommand(deep.c_str(), 0, directory, sizeof directory));
    const std::string fits = "C:\\WINDOWS\\zaprem.exe C:\\" + std::string(252, 'd') + "\\install.log";
    EXPECT_NE(nullptr, scope.ParseUninstallCommand(fits.c_str(), 0, directory, sizeof directory));
    EXPECT_EQ(255u, strlen(directory));
}

TEST(InstallScope, UninstallCommandsNameTheLogTheyEndWith)
{
    const CInstallScope scope = CInstallScope::Machine();
    const struct
    {
        const char* command;
        int quiet;
        // 1 when the command, read in the form given by quiet, ends in kLog. The row in lower case
        // shows that the path is compared without regard to case.
        int names;
    } cases[] = {
        {kCommand, 0, 1},
        {"c:\\windows\\ZAPREM.EXE c:\\myapp\\INSTALL.LOG", 0, 1},
        {"C:\\WINDOWS\\zaprem.exe /S C:\\MyApp\\install.log", 1, 1},
        {"C:\\WINDOWS\\zaprem.exe /s C:\\MyApp\\install.log", 1, 0},
        {kCommand, 1, 0},
        {"C:\\WINDOWS\\zaprem.exe /S C:\\MyApp\\install.log", 0, 0},
        {"C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log ", 0, 0},
        {"C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.lo", 0, 0},
        {"C:\\WINDOWS\\zaprem.exe C:\\Other\\install.log", 0, 0},
        {"C:\\WINDOWS\\other.exe C:\\MyApp\\install.log", 0, 0},
        {"C:\\MyApp\\install.log", 0, 0},
        {"", 0, 0},
    };
    // Unlike the parser, which splits after the first zaprem.exe, this check also accepts a log
    // that follows a later one. The last two calls pass the same command with both possible logs,
    // and both are found.
    for (const auto& c : cases)
        EXPECT_EQ(c.names, scope.CommandNamesLog(c.command, c.quiet, kLog)) << c.command;
    // The log's own path may hold the program's name.
    EXPECT_EQ(1, scope.CommandNamesLog("C:\\WINDOWS\\zaprem.exe D:\\zaprem.exe x\\install.log", 0,
                                       "D:\\zaprem.exe x\\install.log"));
    // So may a later place than the first.
    EXPECT_EQ(1, scope.CommandNamesLog("C:\\WINDOWS\\zaprem.exe D:\\zaprem.exe x\\install.log", 0,
                                       "x\\install.log"));
}

// The text here is what follows the program's name. The result is null when the switch is not
// there, and otherwise the rest of the text after it.
TEST(InstallScope, ZapremsOwnCommandLineAsksForTheQuietRemovalOnlyWithTheSwitch)
{
    const CInstallScope scope = CInstallScope::Machine();
    EXPECT_STREQ(kLog, scope.QuietLogPath("/S C:\\MyApp\\install.log"));
    // An empty result is not null: the switch was given, but no log. Callers have to tell the two
    // apart.
    EXPECT_STREQ("", scope.QuietLogPath("/S "));
    EXPECT_EQ(nullptr, scope.QuietLogPath(kLog));
    EXPECT_EQ(nullptr, scope.QuietLogPath("/s C:\\MyApp\\install.log"));
    // The space belongs to the switch, so /S alone does not count.
    EXPECT_EQ(nullptr, scope.QuietLogPath("/S"));
    EXPECT_EQ(nullptr, scope.QuietLogPath(""));
}

TEST(InstallScope, ProgramsFolderIsTheShellFolder)
{
    // The fake platform's state is shared by the tests, so it is cleared before use and again at
    // the end.
    fake::Reset();
    const CInstallScope scope = CInstallScope::Machine();
    fake::SetProgramsFolder("C:\\Start\\Programs");
    char folder[260] = "Overwrite Me";
    ASSERT_EQ(1, scope.GetProgramsFolder(folder, sizeof folder));
    EXPECT_STREQ("C:\\Start\\Programs", folder);
    // The scope hands out the platform function itself, hence the comparison of addresses.
    EXPECT_EQ(scope.ProgramsFolder(), &PlatGetProgramsFolder);
    // A null folder makes the lookup fail, and the scope must pass that on as 0.
    fake::SetProgramsFolder(nullptr);
    EXPECT_EQ(0, scope.GetProgramsFolder(folder, sizeof folder));
    fake::Reset();
}

// The key calls of the platform keep each root's keys apart.
TEST(InstallScope, PlatformKeysOfTheTwoRootsAreApart)
{
    fake::Reset();
    const char kKey[] = "SOFTWARE\\Ondrix\\Test";
    PlatKey user = PlatCreateKey(PlatRoot::User, kKey);
    ASSERT_NE(nullptr, user);
    EXPECT_EQ(1, PlatSetStringValue(user, "Name", "user"));
    EXPECT_EQ(1, PlatSetDwordValue(user, "Count", 7));
    // The handle is closed before the queries, which take a root and a path and need no open key.
    // The count of open keys at the end depends on it.
    PlatCloseKey(user);
    char text[32] = "Overwrite Me";
    EXPECT_EQ(0, PlatQueryStringValue(PlatRoot::Machine, kKey, "Name", text, sizeof text));
    EXPECT_EQ(nullptr, PlatOpenKey(PlatRoot::Machine, kKey));
    ASSERT_EQ(1, PlatQueryStringValue(PlatRoot::User, kKey, "Name", text, sizeof text));
    EXPECT_STREQ("user", text);
    // A number is no text.
    EXPECT_EQ(0, PlatQueryStringValue(PlatRoot::User, kKey, "Count", text, sizeof text));
    // The failed query leaves the text of the earlier one in the buffer.
    EXPECT_STREQ("user", text);
    EXPECT_EQ(1u, fake::Registry(PlatRoot::User).count(kKey));
    EXPECT_EQ(0u, fake::Registry().count(kKey));

    char name[32];
    // The key above Test was never created by itself, yet its subkey is listed. The name comes
    // back without the path.
    EXPECT_EQ(1, PlatEnumSubkey(PlatRoot::User, "SOFTWARE\\Ondrix", 0, name, sizeof name));
    EXPECT_STREQ("Test", name);
    EXPECT_EQ(0, PlatEnumSubkey(PlatRoot::Machine, "SOFTWARE\\Ondrix", 0, name, sizeof name));
    // The delete under the wrong root comes first: the next line can succeed only if this one left
    // the user's key alone.
    EXPECT_EQ(0, PlatDeleteKey(PlatRoot::Machine, kKey));
    EXPECT_EQ(1, PlatDeleteKey(PlatRoot::User, kKey));
    EXPECT_EQ(0u, fake::Registry(PlatRoot::User).count(kKey));
    EXPECT_EQ(0, fake::OpenKeyCount());
    fake::Reset();
}

}  // namespace
