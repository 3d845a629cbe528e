// Start-menu folders and shortcuts, and the host platform layer under them.
#include "EngineFixture.h"

#include "platform/Platform.h"
#include "engine/InstallScope.h"
#include "engine/ProgramObject.h"

namespace enginetest {
namespace {

using ProgramObject = EngineTest;

// The arguments after the class are title, path, parameters, working directory and location. A
// folder takes its directory name from the title alone: the location Elsewhere must leave no
// directory behind, and the identifier in the parameters slot changes nothing on disk.
TEST_F(ProgramObject, FolderIsMadeDirectlyInTheProgramsFolder)
{
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    EXPECT_EQ(1, CreateProgramObject(CInstallScope::Machine(), "WPFolder", "MyApp", "", "OBJECTID=<MYAPP>", "", "Elsewhere"));
    EXPECT_TRUE(IsDirectory("C:/Programs/MyApp"));
    EXPECT_FALSE(Exists("C:/Programs/Elsewhere"));
    // An existing folder is used as it is.
    EXPECT_EQ(1, CreateProgramObject(CInstallScope::Machine(), "wpFOLDER", "MyApp", "", "", "", ""));
    EXPECT_TRUE(fake::ShellLinks().empty());
}

TEST_F(ProgramObject, ShortcutGoesIntoItsLocationWhichIsCreatedFirst)
{
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    EXPECT_EQ(1, CreateProgramObject(CInstallScope::Machine(), "WPProgram", "MyApp", "C:\\MyApp\\APP.EXE", "-x", "C:\\MyApp", "MyApp"));
    EXPECT_TRUE(IsDirectory("C:/Programs/MyApp"));
    EXPECT_TRUE(Exists("C:/Programs/MyApp/MyApp.lnk"));
    ASSERT_EQ(1u, fake::ShellLinks().size());
    const fake::ShellLink& link = fake::ShellLinks()[0];
    EXPECT_EQ("C:\\Programs\\MyApp\\MyApp.lnk", link.linkPath);
    EXPECT_EQ("C:\\MyApp\\APP.EXE", link.target);
    EXPECT_EQ("-x", link.arguments);
    EXPECT_EQ("MyApp", link.description);
    EXPECT_EQ("C:\\MyApp", link.workDir);
    EXPECT_TRUE(link.hasIcon);
    EXPECT_EQ("C:\\MyApp\\APP.EXE", link.iconPath);
}

TEST_F(ProgramObject, IconOnlyWhenThePathContainsExe)
{
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    struct IconCase
    {
        const char* path;
        bool icon;
    } cases[] = {
        {"C:\\Tools\\VIEW.EXE", true},
        {"C:\\MyApp\\HELP.HLP", false},
        {"C:\\bin.exe\\readme.txt", true},     // anywhere in the path
        {"C:\\MyApp\\app.Exe", true},
        {"C:\\MyApp\\APP.EX", false},
    };
    for (const IconCase& c : cases) {
        SCOPED_TRACE(c.path);
        // The list of links outlives a call. Without this the second case would find two entries,
        // and element 0 would still belong to the first case.
        fake::ShellLinks().clear();
        // The parameters name a .TXT file in all cases and only the target varies, so a change in
        // the icon follows from the target path.
        EXPECT_EQ(1, CreateProgramObject(CInstallScope::Machine(), "WPProgram", "T", c.path, "C:\\MyApp\\NOTES.TXT", "", "G"));
        ASSERT_EQ(1u, fake::ShellLinks().size());
        EXPECT_EQ(c.icon, fake::ShellLinks()[0].hasIcon);
        EXPECT_EQ(c.icon ? c.path : "", fake::ShellLinks()[0].iconPath);
    }
}

TEST_F(ProgramObject, MissingProgramsFolderMakesNothing)
{
    // A null setting makes the lookup of the programs folder fail. Folders and programs both need
    // it as their base, so the program's location F offers no way round.
    fake::SetProgramsFolder(nullptr);
    EXPECT_EQ(0, CreateProgramObject(CInstallScope::Machine(), "WPFolder", "F", "", "", "", ""));
    EXPECT_EQ(0, CreateProgramObject(CInstallScope::Machine(), "WPProgram", "P", "C:\\A.EXE", "", "", "F"));
    EXPECT_TRUE(fake::ShellLinks().empty());
}

TEST_F(ProgramObject, PathsLongerThan259CharactersMakeNothing)
{
    // Programs folder of 250 characters: "C:\" and 247 more.
    const std::string programs = "C:\\" + std::string(247, 'p');
    // The limit of 259 is the Win32 MAX_PATH of 260 less the terminating zero. The long base
    // directory has to exist, since the calls that fit create entries inside it.
    ASSERT_EQ(0, mkdir(Local(programs).c_str(), 0777));
    fake::SetProgramsFolder(programs.c_str());
    // 250 + "\" + 8 = 259 characters: fits exactly; one more does not.
    EXPECT_EQ(1, CreateProgramObject(CInstallScope::Machine(), "WPFolder", "12345678", "", "", "", ""));
    EXPECT_TRUE(IsDirectory(Local(programs + "\\12345678")));
    EXPECT_EQ(0, CreateProgramObject(CInstallScope::Machine(), "WPFolder", "123456789", "", "", "", ""));
    EXPECT_FALSE(Exists(Local(programs + "\\123456789")));
    // 250 + "\ab\" + "c" + ".lnk" = 259.
    EXPECT_EQ(1, CreateProgramObject(CInstallScope::Machine(), "WPProgram", "c", "C:\\A.EXE", "", "", "ab"));
    EXPECT_TRUE(Exists(Local(programs + "\\ab\\c.lnk")));
    // One more: the location directory is not made either.
    EXPECT_EQ(0, CreateProgramObject(CInstallScope::Machine(), "WPProgram", "cd", "C:\\A.EXE", "", "", "xy"));
    // The location is a new name because ab already exists from the call before. 250 + 4 + 2 + 4
    // gives 260, so the length of the whole link path has to be checked before the location
    // directory is created.
    EXPECT_FALSE(Exists(Local(programs + "\\xy")));
    EXPECT_EQ(1u, fake::ShellLinks().size());
}

TEST_F(ProgramObject, ProgramsFolderThatDoesNotFitItsBufferCountsAsMissing)
{
    // Three characters of drive prefix and kSystemPathSize - 3 letters fill the buffer size
    // exactly and leave no place for the terminating zero, so the lookup fails.
    const std::string programs = "C:\\" + std::string(kSystemPathSize - 3, 'p');   // kSystemPathSize characters
    fake::SetProgramsFolder(programs.c_str());
    EXPECT_EQ(0, CreateProgramObject(CInstallScope::Machine(), "WPFolder", "F", "", "", "", ""));
}

TEST_F(ProgramObject, RefusedLinkFileCounts)
{
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    // The location names an existing file: no directory, no link.
    WriteFile("C:/Programs/file", "x");
    EXPECT_EQ(0, CreateProgramObject(CInstallScope::Machine(), "WPProgram", "T", "C:\\A.EXE", "", "", "file"));
}

// The whole name must match. One letter more and one letter fewer than WPFolder both give 0, so a
// comparison bounded by the length of either string would not do.
TEST_F(ProgramObject, FolderClassIgnoresOnlyAsciiCase)
{
    EXPECT_EQ(1, IsFolderClass("WPFolder"));
    EXPECT_EQ(1, IsFolderClass("wpfolder"));
    EXPECT_EQ(0, IsFolderClass("WPFolderX"));
    EXPECT_EQ(0, IsFolderClass("WPFolde"));
    EXPECT_EQ(0, IsFolderClass("WPProgram"));
    EXPECT_EQ(0, IsFolderClass(""));
}

using HostPlatform = EngineTest;

TEST_F(HostPlatform, DosStampRoundTripsThroughLocalTime)
{
    FILE* f = PlatOpenFile("C:\\t.txt", "wb");
    ASSERT_NE(nullptr, f);
    fputs("buffered", f);   // still in the stream: setting the stamp flushes it first
    // Both packed words have their top bit set, so sign extension would show: year 2044 - 1980 =
    // 64 gives 0x805D and hour 16 gives 0x8021. The seconds are even because the DOS format stores
    // them in steps of two. The date also lies past the 2038 end of a 32-bit time_t.
    EXPECT_EQ(1, PlatSetFileDosTime(f, DosDate(2044, 2, 29), DosTime(16, 1, 2)));
    fclose(f);
    struct tm t = LocalWriteTime("C:/t.txt");
    EXPECT_EQ(2044, t.tm_year + 1900);
    EXPECT_EQ(2, t.tm_mon + 1);
    EXPECT_EQ(29, t.tm_mday);
    EXPECT_EQ(16, t.tm_hour);
    EXPECT_EQ(1, t.tm_min);
    EXPECT_EQ(2, t.tm_sec);
    EXPECT_EQ("buffered", ReadFile("C:/t.txt"));

    f = PlatOpenFile("C:\\t.txt", "rb");
    ASSERT_NE(nullptr, f);
    uint16_t date = 0, time = 0;
    EXPECT_EQ(1, PlatGetFileDosTime(f, &date, &time));
    EXPECT_EQ(DosDate(2044, 2, 29), date);
    EXPECT_EQ(DosTime(16, 1, 2), time);
    // Fields out of range are refused, as DosDateTimeToFileTime refuses them.
    EXPECT_EQ(0, PlatSetFileDosTime(f, DosDate(2001, 13, 1), 0));
    // Day 0 and hour 24 fit their five-bit fields, as month 13 fits its four bits. The packed form
    // can hold them, so the refusal has to come from PlatSetFileDosTime.
    EXPECT_EQ(0, PlatSetFileDosTime(f, DosDate(2001, 1, 0), 0));
    EXPECT_EQ(0, PlatSetFileDosTime(f, DosDate(2001, 1, 1), DosTime(24, 0, 0)));
    fclose(f);
}

TEST_F(HostPlatform, FilesBehaveAsOnWin32)
{
    ASSERT_EQ(0, mkdir("C:/d", 0777));
    EXPECT_EQ(nullptr, PlatOpenFile("C:\\d", "rb")) << "a directory is no file";
    EXPECT_EQ(1, PlatIsDirectory("C:\\d"));
    WriteFile("C:/d/a", "a");
    WriteFile("C:/d/b", "b");
    EXPECT_EQ(0, PlatIsDirectory("C:\\d\\a"));
    // A plain POSIX rename would replace b. The refusal must also leave a where it was, as the
    // next move still needs it.
    EXPECT_EQ(0, PlatMoveFile("C:\\d\\a", "C:\\d\\b")) << "MoveFileA does not replace";
    EXPECT_EQ(1, PlatMoveFile("C:\\d\\a", "C:\\d\\c"));
    EXPECT_EQ("a", ReadFile("C:/d/c"));
    EXPECT_EQ(1, PlatDeleteFile("C:\\d\\c"));
    EXPECT_EQ(0, PlatDeleteFile("C:\\d\\c"));
}

TEST_F(HostPlatform, RegistryKeysAndValues)
{
    PlatKey key = PlatCreateKey(PlatRoot::Machine, "SOFTWARE\\A");
    ASSERT_NE(nullptr, key);
    EXPECT_EQ(1, PlatSetStringValue(key, "Name", "Value"));
    PlatCloseKey(key);
    PlatCloseKey(PlatCreateKey(PlatRoot::Machine, "SOFTWARE\\A\\B"));
    EXPECT_EQ(0, fake::OpenKeyCount());
    EXPECT_EQ("Value", fake::Registry()["SOFTWARE\\A"]["Name"]);
    // Deletion goes child first: the parent is refused while B exists, goes once B is gone, and a
    // second attempt on it returns 0.
    EXPECT_EQ(0, PlatDeleteKey(PlatRoot::Machine, "SOFTWARE\\A")) << "a key with subkeys stays";
    EXPECT_EQ(1, PlatDeleteKey(PlatRoot::Machine, "SOFTWARE\\A\\B"));
    EXPECT_EQ(1, PlatDeleteKey(PlatRoot::Machine, "SOFTWARE\\A"));
    EXPECT_EQ(0, PlatDeleteKey(PlatRoot::Machine, "SOFTWARE\\A"));
    EXPECT_EQ(0, PlatSetStringValue(nullptr, "N", "V"));
}

TEST_F(HostPlatform, DirectoriesAreConfigurable)
{
    char buffer[16];
    EXPECT_EQ(1, PlatGetWindowsDirectory(buffer, sizeof buffer));
    EXPECT_STREQ("C:\\WINDOWS", buffer);
    fake::SetWindowsDirectory("C:\\W");
    EXPECT_EQ(1, PlatGetWindowsDirectory(buffer, sizeof buffer));
    EXPECT_STREQ("C:\\W", buffer);
    fake::SetProgramFilesDir("C:\\Program Files!");   // 17 characters: does not fit
    // A known text is put in first to show that a failed query leaves the caller's buffer
    // untouched.
    strcpy(buffer, "kept");
    EXPECT_EQ(0, PlatGetProgramFilesDir(buffer, sizeof buffer));
    EXPECT_STREQ("kept", buffer);
    fake::SetSystemDirectory(nullptr);
    EXPECT_EQ(0, PlatGetSystemDirectory(buffer, sizeof buffer));
}

}  // namespace
}  // namespace enginetest
