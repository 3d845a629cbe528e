// The installation run: order of its steps, log lines, registry entry,
// program objects, progress calls and pauses.
#include "EngineFixture.h"

#include "ArrayLayout.h"
#include "engine/InstallProgress.h"

namespace enginetest {
namespace {

using InstallRun = EngineTest;

// The parent key. A run that registers an uninstaller creates it before the product's key but puts
// no values into it.
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
// The last part is the product name that SetProject puts into the record; the two must change
// together.
const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp";

// Every call, as text, in order.
class RecordingProgress : public CInstallProgress
{
public:
    void SetText(int line, const char* text) override
    {
        // The progress tests compare these strings whole, so the format is part of their expected
        // lists: SetText(0, "Copying file:") is kept as "text 0 Copying file:".
        calls.push_back("text " + std::to_string(line) + " " + text);
    }
    void SetPosition(int position, int total) override
    {
        // The position comes first, then the total: step 1 of 4 is kept as "position 1/4".
        calls.push_back("position " + std::to_string(position) + "/" + std::to_string(total));
    }
    void End() override { calls.push_back("end"); }

    std::vector<std::string> calls;
};

// The project record as the loader leaves it.
void SetProject(CProjectRecord& record, CInstallEngine& engine)
{
    record.m_product = "MyApp";
    record.m_version = "1.0";
    // The destination belongs to the engine, not to the record. This default stays in force when
    // RunInstallation is given a null destination.
    engine.m_destDir = "C:\\Default";
    record.m_windowsDir = "C:\\WINDOWS";
    record.m_systemDir = "C:\\WINDOWS\\SYSTEM";
    record.m_programFilesDir = "C:\\Program Files";
    // Off by default, so a plain run reads no uninstaller body and creates no key. Tests that want
    // the uninstaller must set this after calling SetProject, which would otherwise clear it
    // again.
    record.m_installUninstaller = 0;
}

// Objects lie in six parallel arrays, one column each, so a row must add to all six, with an empty
// text where it has nothing to say. Leaving one out would pair the following rows with the wrong
// columns.
void AddFolderObject(CProjectRecord& record, const char* title, const char* id, const char* location = "")
{
    record.m_objectClasses.Add("WPFolder");
    record.m_objectTitles.Add(title);
    record.m_objectIds.Add(std::string("OBJECTID=").append(id).c_str());
    record.m_objectLocations.Add(location);
    record.m_objectWorkDirs.Add("");
    record.m_objectPaths.Add("");
}

// A program row shares the columns of a folder row, but the id column carries its command-line
// arguments instead of an OBJECTID text. The location is the title of the folder the shortcut goes
// into.
void AddProgramObject(CProjectRecord& record, const char* title, const char* location, const char* path,
                      const char* arguments = "", const char* workDir = "")
{
    record.m_objectClasses.Add("WPProgram");
    record.m_objectTitles.Add(title);
    record.m_objectIds.Add(arguments);
    record.m_objectLocations.Add(location);
    record.m_objectWorkDirs.Add(workDir);
    record.m_objectPaths.Add(path);
}

// The journal lists lines in the order of the actions, the file newest first. Reversing the
// journal's lines lets a test write its expectation the way the file reads.
std::vector<std::string> Reversed(std::vector<std::string> lines)
{
    return std::vector<std::string>(lines.rbegin(), lines.rend());
}

// The whole path of one run: a file, the uninstaller, the registry entry, a folder, a shortcut and
// the log, each compared in full so that an additional line, key or value fails too.
TEST_F(InstallRun, ExampleInstallationGivesExactlyTheDesignedLog)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_installUninstaller = 1;
    // A row is two characters and then the target. A first character 0 is a file with a body in
    // the package, 1 is a folder without one; the second character of a file row is its mode.
    record.m_files.Add("00%MAINDIR%\\APP.EXE");
    AddFolderObject(record, "MyApp", "<MYAPP>");
    AddProgramObject(record, "MyApp", "MyApp", "%MAINDIR%\\APP.EXE", "", "%MAINDIR%");
    // Bodies carry no row number here: they are laid out in the order of the file rows, with the
    // uninstaller's stored body last.
    Attach(record, CompressedBody("application") + StoredBody("uninstaller program"));
    mkdir("C:/WINDOWS", 0777);
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));

    engine.RunInstallation("C:\\MyApp", nullptr, 50);

    const std::vector<std::string> file = {
        "Application MyApp 1.0",
        "CreateObject MyApp\\MyApp.lnk",
        "CreateFolder MyApp",
        "CreateKey SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\MyApp",
        "CopyFile C:\\MyApp\\APP.EXE",
        "CreateFolder C:\\MyApp",
    };
    EXPECT_EQ(file, Reversed(Lines(engine.m_journal.GetLines())));
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
    EXPECT_STREQ("C:\\MyApp", engine.m_destDir);

    EXPECT_EQ("application", ReadFile("C:/MyApp/APP.EXE"));
    EXPECT_EQ("uninstaller program", ReadFile("C:/WINDOWS/ZAPREM.EXE"));
    // The stream stands at its end, so the run consumed both bodies exactly, with nothing left
    // over.
    EXPECT_EQ(ftell(record.m_stream.File()), record.m_stream.FileEnd());

    // Both keys are created, the parent first, yet the log has a CreateKey line for the product's
    // key alone, so removal leaves the shared parent in place.
    const std::vector<std::string> keys = {kUninstallKey, kProductKey};
    EXPECT_EQ(keys, fake::CreatedKeys());
    EXPECT_EQ(0, fake::OpenKeyCount());
    // The check value is the SHA-256 of the log's bytes (LF line ends here).
    const fake::Key values = {{"DisplayName", "MyApp 1.0"},
                              {"InstallLogSHA256", "6e22011228be4c3f9f7b6cf928334ea26b7befb11ae6137984ae66dcff8bde7c"},
                              {"UninstallString", "C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log"},
                              {"QuietUninstallString", "C:\\WINDOWS\\zaprem.exe /S C:\\MyApp\\install.log"},
                              {"DisplayVersion", "1.0"},
                              {"InstallLocation", "C:\\MyApp"},
                              {"DisplayIcon", "C:\\MyApp\\APP.EXE"},
                              {"EstimatedSize", "dword:1"},
                              {"InstallDate", "20240305"},
                              {"NoModify", "dword:1"},
                              {"NoRepair", "dword:1"}};
    // The whole entry is compared, so a new value must be added to the list above. The check value
    // covers all bytes of the log: changing one expected log line changes it as well.
    // "application" is 11 bytes, which rounds up to a size of 1 KiB.
    EXPECT_EQ(values, fake::Registry()[kProductKey]);
    // The log is the one file handed to the protection call; the uninstaller and the installed
    // program are not.
    EXPECT_EQ(std::vector<std::string>{"C:\\MyApp\\install.log"}, fake::ProtectedFiles());
    EXPECT_TRUE(fake::Registry()[kUninstallKey].empty());

    EXPECT_TRUE(IsDirectory("C:/Programs/MyApp"));
    // Stops the test before the first link is read from an empty list.
    ASSERT_EQ(1u, fake::ShellLinks().size());
    const fake::ShellLink& link = fake::ShellLinks()[0];
    EXPECT_EQ("C:\\Programs\\MyApp\\MyApp.lnk", link.linkPath);
    EXPECT_EQ("C:\\MyApp\\APP.EXE", link.target);
    EXPECT_EQ("MyApp", link.description);
    EXPECT_EQ("C:\\MyApp", link.workDir);
    // A shortcut to an .EXE takes its icon from that program; a shortcut to a help file, tested
    // further down, gets none.
    EXPECT_TRUE(link.hasIcon);
    EXPECT_EQ("C:\\MyApp\\APP.EXE", link.iconPath);
}

// The destination is on another drive than the Windows directory: the command must combine the
// uninstaller's path from the one with the log's path from the other.
TEST_F(InstallRun, RegistryValuesNameTheUninstallerAndTheLog)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_installUninstaller = 1;
    ASSERT_EQ(0, mkdir("D:", 0777));
    mkdir("C:/WINDOWS", 0777);
    // There are no file rows, so the uninstaller's body is the first and sole one in the package.
    Attach(record, StoredBody("u"));
    engine.RunInstallation("D:\\Apps\\MyApp", nullptr, 0);
    EXPECT_EQ("MyApp 1.0", fake::Registry()[kProductKey]["DisplayName"]);
    EXPECT_EQ("C:\\WINDOWS\\zaprem.exe D:\\Apps\\MyApp\\install.log",
              fake::Registry()[kProductKey]["UninstallString"]);
}

// The values beside the two the uninstaller needs: what the system's list of
// programs shows. A record text that is empty gives no value; the icon is the
// first shortcut's program, else the uninstaller; the size counts, in KiB
// rounded up, the bytes this run wrote.
TEST_F(InstallRun, UninstallEntryDescribesTheInstallation)
{
    struct Case
    {
        const char* name;
        const char* company;
        const char* version;
        std::vector<std::string> bodies;        // one file row each
        bool shortcut;                          // a folder, then a program on APP0
        fake::Key expected;                     // beside DisplayName, both removal commands, NoModify, NoRepair
    };
    // Sizes are worked out from the bodies: 1 byte gives 1 KiB, 1024 + 1025 = 2049 bytes give 3,
    // and no file gives 0. The last row still writes the one-byte uninstaller, which shows that
    // its body is not counted.
    const Case cases[] = {
        {"company, one byte, a shortcut", "Acme", "2.1", {"x"}, true,
         {{"DisplayVersion", "2.1"}, {"Publisher", "Acme"}, {"InstallLocation", "D:\\Apps"},
          {"DisplayIcon", "D:\\Apps\\APP0"}, {"EstimatedSize", "dword:1"}, {"InstallDate", "20231109"}}},
        {"no company, no version, no shortcut", "", "", {std::string(1024, 'a'), std::string(1025, 'b')}, false,
         {{"InstallLocation", "D:\\Apps"}, {"DisplayIcon", "C:\\WINDOWS\\zaprem.exe"},
          {"EstimatedSize", "dword:3"}, {"InstallDate", "20231109"}}},
        {"nothing written", "Acme", "1", {}, false,
         {{"DisplayVersion", "1"}, {"Publisher", "Acme"}, {"InstallLocation", "D:\\Apps"},
          {"DisplayIcon", "C:\\WINDOWS\\zaprem.exe"}, {"EstimatedSize", "dword:0"}, {"InstallDate", "20231109"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fake registry and one drive, so both are cleared first. Otherwise
        // the Publisher value of the first case would still be there in the second, which expects
        // none.
        fake::Reset();
        fake::SetLocalDate(2023, 11, 9);
        RemoveTree("D:");
        ASSERT_EQ(0, mkdir("D:", 0777));
        ASSERT_EQ(0, mkdir("D:/Apps", 0777));   // the log's place, when no file makes it
        mkdir("C:/WINDOWS", 0777);
        mkdir("C:/Programs", 0777);
        CProjectRecord record;
        CInstallEngine engine(record);
        SetProject(record, engine);
        record.m_company = c.company;
        record.m_version = c.version;
        record.m_installUninstaller = 1;
        std::string package;
        // Row and body are added in the same pass, which keeps the bodies in row order. The name
        // carries the index, and the shortcut below relies on the first file being APP0.
        for (size_t i = 0; i < c.bodies.size(); ++i) {
            record.m_files.Add(("00%MAINDIR%\\APP" + std::to_string(i)).c_str());
            package += CompressedBody(c.bodies[i]);
        }
        if (c.shortcut) {
            AddFolderObject(record, "Acme", "<ACME>");
            AddProgramObject(record, "App", "Acme", "%MAINDIR%\\APP0");
        }
        Attach(record, package + StoredBody("u"));
        engine.RunInstallation("D:\\Apps", nullptr, 0);
        EXPECT_EQ(0, engine.m_journal.GetFailureCount());

        // Values that are the same in all cases are added here, so that the table holds just what
        // differs.
        fake::Key expected = c.expected;
        // No trailing space without a version.
        expected["DisplayName"] = *c.version ? std::string("MyApp ") + c.version : std::string("MyApp");
        expected["UninstallString"] = "C:\\WINDOWS\\zaprem.exe D:\\Apps\\install.log";
        expected["QuietUninstallString"] = "C:\\WINDOWS\\zaprem.exe /S D:\\Apps\\install.log";
        expected["NoModify"] = "dword:1";
        expected["NoRepair"] = "dword:1";
        // The log's check value is tested with the log's seal.
        fake::Key values = fake::Registry()[kProductKey];
        // A SHA-256 value written in hexadecimal has 64 digits. It is checked by length and then
        // taken out, because the comparison below covers the whole entry.
        EXPECT_EQ(64u, values["InstallLogSHA256"].size());
        values.erase("InstallLogSHA256");
        EXPECT_EQ(expected, values);
        // Still one key, so one CreateKey line removes every value.
        int keyLines = 0;
        // "CreateKey " with its space is 10 characters; a line that begins with it adds 1 to the
        // count.
        for (const std::string& line : Lines(engine.m_journal.GetLines()))
            keyLines += line.compare(0, 10, "CreateKey ") == 0;
        EXPECT_EQ(1, keyLines);
    }
}

// Mode 3 on an existing file moves it to a .bak name before the new one is written. The journal
// therefore has Rename before CopyFile, and the file has them the other way round: read from the
// top, the new file comes up for removal before the old one is to be put back.
TEST_F(InstallRun, ModeThreeReplacementReadsCopyFileThenRenameInTheFile)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    // Without this file there would be nothing to rename and no Rename line.
    WriteFile("C:/MyApp/APP.EXE", "installed before");
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_files.Add("03%MAINDIR%\\APP.EXE");
    Attach(record, CompressedBody("new"));
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    const std::vector<std::string> file = {
        "Application MyApp 1.0",
        "CopyFile C:\\MyApp\\APP.EXE",
        "Rename \"C:\\MyApp\\APP.EXE\" \"C:\\MyApp\\APP.bak\"",
        "CreateFolder C:\\MyApp",
    };
    EXPECT_EQ(file, Reversed(Lines(engine.m_journal.GetLines())));
    EXPECT_EQ("installed before", ReadFile("C:/MyApp/APP.bak"));
}

TEST_F(InstallRun, WithoutUninstallerNoKeyNoFileAndNoStoredBodyIsRead)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_files.Add("00%MAINDIR%\\A.TXT");
    // Kept on its own because its length is the expected read position after the run.
    const std::string body = CompressedBody("a");
    Attach(record, body + StoredBody("not for us"));
    mkdir("C:/WINDOWS", 0777);
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    // The position is right behind the file's body: the stored body that follows was neither read
    // nor skipped.
    EXPECT_EQ(static_cast<long>(body.size()), ftell(record.m_stream.File()));
    EXPECT_TRUE(fake::CreatedKeys().empty());
    EXPECT_TRUE(fake::Registry().empty());
    EXPECT_FALSE(Exists("C:/WINDOWS/ZAPREM.EXE"));
    const std::vector<std::string> file = {"Application MyApp 1.0", "CopyFile C:\\MyApp\\A.TXT",
                                           "CreateFolder C:\\MyApp"};
    EXPECT_EQ(file, Reversed(Lines(engine.m_journal.GetLines())));
}

TEST_F(InstallRun, FolderRowIsLoggedButNotCreated)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    // A folder row adds a line to the log but makes no directory. Directories come into being when
    // a file is written below them.
    record.m_files.Add("1 %MAINDIR%\\DATA");
    record.m_files.Add("  %MAINDIR%\\UNKNOWN");   // a kind the loader did not know: nothing
    Attach(record, "");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    EXPECT_FALSE(Exists("C:/MyApp/DATA"));
    EXPECT_FALSE(Exists("C:/MyApp"));
    const std::vector<std::string> lines = {"CreateFolder C:\\MyApp", "CreateFolder C:\\MyApp\\DATA",
                                            "Application MyApp 1.0"};
    // The line for the destination is there although the directory is not, and the row of unknown
    // kind leaves no line at all.
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
    // So the log has no directory to go to: its one failure.
    ASSERT_EQ(1, engine.m_journal.GetFailureCount());
    EXPECT_STREQ("C:\\MyApp\\install.log", engine.m_journal.GetFailurePath(0));
}

// A relative target would land wherever the installer was started; it goes
// below the destination, and so does its log line.
TEST_F(InstallRun, RelativeTargetsGoBelowTheDestination)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    // Three forms of target: without a root it goes below the destination, for files and folders
    // alike; with a leading backslash it goes to the root of the destination's drive, so
    // "\ROOTED.TXT" becomes "C:\ROOTED.TXT".
    record.m_files.Add("00notes.txt");
    record.m_files.Add("1 notes-dir");
    record.m_files.Add("00\\ROOTED.TXT");
    // Two bodies for three rows, since the folder row in the middle has none.
    Attach(record, CompressedBody("notes") + CompressedBody("rooted"));
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    EXPECT_EQ("notes", ReadFile("C:/MyApp/notes.txt"));
    EXPECT_EQ("rooted", ReadFile("C:/ROOTED.TXT"));
    // A name without a drive here means the directory the test runs in, where nothing may appear.
    EXPECT_FALSE(Exists("notes.txt"));
    const std::vector<std::string> lines = {"CreateFolder C:\\MyApp", "CopyFile C:\\MyApp\\notes.txt",
                                            "CreateFolder C:\\MyApp\\notes-dir", "CopyFile C:\\ROOTED.TXT",
                                            "Application MyApp 1.0"};
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
}

// Fixes the order of the log's parts: the early entry, the destination, the program objects, the
// late entry and the Application line at the end, which puts it first in the file.
TEST_F(InstallRun, RunEntriesComeFirstAndAfterTheObjects)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_runEntryEarly = "early.exe";
    record.m_runEntryLate = "late.exe";
    AddFolderObject(record, "Group", "<G>");
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    Attach(record, "");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    const std::vector<std::string> lines = {"Run early.exe", "CreateFolder C:\\MyApp", "CreateFolder Group",
                                            "Run late.exe", "Application MyApp 1.0"};
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
}

// Record texts may make these two lines longer than a log line holds: they
// are cut to 511 characters, not left out.
TEST_F(InstallRun, OverlongApplicationAndRunLinesAreCut)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_product = std::string(127, 'p').c_str();
    record.m_version = std::string(kRecordTextLimit, 'v').c_str();
    // The limit must leave at least 507 characters here and 371 in the version, or the lines would
    // not reach the length at which they are cut.
    record.m_runEntryEarly = std::string(kRecordTextLimit, 'e').c_str();
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));   // where the log goes
    Attach(record, "");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    const std::vector<std::string> lines = Lines(engine.m_journal.GetLines());
    ASSERT_EQ(3u, lines.size());
    // "Run " is 4 characters, which leaves 511 - 4 = 507 for the entry.
    EXPECT_EQ("Run " + std::string(507, 'e'), lines[0]);
    // "Application " is 12 characters, the product 127 and the space 1, together 140; the version
    // gets the remaining 511 - 140 = 371.
    EXPECT_EQ("Application " + std::string(127, 'p') + " " + std::string(371, 'v'), lines[2]);
    // Cutting a line does not count as a failure.
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
}

// The total is the number of rows plus one closing step, so it is 1 and not 0 for an empty
// project, and a progress bar can divide by it.
TEST_F(InstallRun, ProgressOfAnEmptyProject)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    Attach(record, "");
    RecordingProgress progress;
    engine.RunInstallation("C:\\MyApp", &progress, 50);
    const std::vector<std::string> calls = {
        "position 0/1", "text 0 Copying file:", "position 0/1", "position 1/1",
        "text 0 Creating program objects...", "text 1 ", "end",
    };
    EXPECT_EQ(calls, progress.calls);
    // One step, one pause of the length passed to RunInstallation.
    EXPECT_EQ(std::vector<int>{50}, fake::Sleeps());
}

TEST_F(InstallRun, ProgressAndPausesFollowTheRows)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_files.Add("00%MAINDIR%\\ONE.TXT");
    record.m_files.Add("1 %MAINDIR%\\SUB");
    record.m_files.Add("02%MAINDIR%\\SUB\\TWO.TXT");
    Attach(record, CompressedBody("1") + CompressedBody("2"));
    RecordingProgress progress;
    engine.RunInstallation("C:\\MyApp", &progress, 50);
    const std::vector<std::string> calls = {
        "position 0/4", "text 0 Copying file:",
        "position 0/4", "position 1/4", "text 1 C:\\MyApp\\ONE.TXT",
        "position 1/4", "position 2/4",
        "position 2/4", "position 3/4", "text 1 C:\\MyApp\\SUB\\TWO.TXT",
        "position 3/4", "position 4/4",
        "text 0 Creating program objects...", "text 1 ",
        "end",
    };
    EXPECT_EQ(calls, progress.calls);
    // One pause for each of the four steps, the folder row and the closing step included.
    EXPECT_EQ(std::vector<int>({50, 50, 50, 50}), fake::Sleeps());
    // The folder row did not make SUB, so writing the file has to create its missing parent
    // directory.
    EXPECT_EQ("2", ReadFile("C:/MyApp/SUB/TWO.TXT"));
}

TEST_F(InstallRun, NoPausesWhenAskedForNone)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_files.Add("1 %MAINDIR%\\SUB");
    Attach(record, "");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    // With a pause of 0 the sleep call is left out altogether, not made with a zero.
    EXPECT_TRUE(fake::Sleeps().empty());
}

// A row that is refused must still move the package on past its body, because bodies are found by
// their order alone.
TEST_F(InstallRun, RowsWhoseExpansionDoesNotFitAreRefusedAndTheirBodiesSkipped)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    // 243 characters with the drive: the destination itself fits, and it is the doubled
    // placeholder in the rows that goes over the limit.
    const std::string longDir = "C:\\" + std::string(240, 'd');
    record.m_files.Add("00%MAINDIR%\\%MAINDIR%\\TOO.LONG");   // twice the destination: 480 characters
    record.m_files.Add("1 %MAINDIR%\\%MAINDIR%\\FOLDER");
    record.m_files.Add("00C:\\FITS.TXT");
    ASSERT_EQ(0, mkdir(("C:/" + longDir.substr(3)).c_str(), 0777));   // where the log goes
    Attach(record, CompressedBody("refused") + CompressedBody("fits"));
    engine.RunInstallation(longDir.c_str(), nullptr, 0);
    // Would hold "refused" if the first row's body had been left in the stream.
    EXPECT_EQ("fits", ReadFile("C:/FITS.TXT"));
    EXPECT_EQ(2, engine.m_journal.GetFailureCount());
    // The failure names the row's text as it stands in the record, since there is no expanded path
    // to name.
    EXPECT_STREQ("%MAINDIR%\\%MAINDIR%\\TOO.LONG", engine.m_journal.GetFailurePath(0));
    // Refused rows leave no line, the folder row included, though a folder row otherwise needs no
    // more than its line.
    const std::vector<std::string> lines = {"CreateFolder " + longDir, "CopyFile C:\\FITS.TXT",
                                            "Application MyApp 1.0"};
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
    EXPECT_EQ(ftell(record.m_stream.File()), record.m_stream.FileEnd());
}

TEST_F(InstallRun, DestinationIsCutTo255Characters)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    Attach(record, "");
    // 303 characters, well over the limit; the rest is dropped and the run goes on with the
    // shortened path.
    const std::string typed = "C:\\" + std::string(300, 'x');
    engine.RunInstallation(typed.c_str(), nullptr, 0);
    EXPECT_EQ(typed.substr(0, kRowLimit), std::string(engine.m_destDir));
}

TEST_F(InstallRun, NullDestinationKeepsTheRecordsDefault)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    Attach(record, "");
    engine.RunInstallation(nullptr, nullptr, 0);
    EXPECT_STREQ("C:\\Default", engine.m_destDir);
    // With no early run entry, the line for the destination is the first one.
    EXPECT_EQ("CreateFolder C:\\Default", Lines(engine.m_journal.GetLines())[0]);
}

TEST_F(InstallRun, FailedFilesAreCountedAndTheRunGoesOn)
{
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));
    // Opening this name for writing cannot succeed while a directory has it.
    ASSERT_EQ(0, mkdir("C:/MyApp/BLOCKED", 0777));   // a directory where a file should go
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_installUninstaller = 1;
    mkdir("C:/WINDOWS", 0777);
    record.m_files.Add("00%MAINDIR%\\BLOCKED");
    record.m_files.Add("00%MAINDIR%\\OK.TXT");
    std::string damaged = ZlibStream("damaged body");
    // A zlib stream starts with a two-byte header, so the changed bit at index 4 lies behind it:
    // the stream looks valid at first and the damage shows up while it is being unpacked.
    damaged[4] ^= 0x40;
    record.m_files.Add("00%MAINDIR%\\DAMAGED.TXT");
    // The failing bodies stand before others on purpose. Both OK.TXT and the uninstaller get their
    // right contents only if the run finds the end of a body it could not use.
    Attach(record, CompressedBody(NoiseBytes(900)) + CompressedBody("ok") +
                       CompressedBodyOf(damaged, DosDate(2001, 1, 1), 0) + StoredBody("u"));
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    EXPECT_EQ("ok", ReadFile("C:/MyApp/OK.TXT"));
    EXPECT_EQ("u", ReadFile("C:/WINDOWS/ZAPREM.EXE"));
    // Failures are listed in row order with their expanded paths.
    ASSERT_EQ(2, engine.m_journal.GetFailureCount());
    EXPECT_STREQ("C:\\MyApp\\BLOCKED", engine.m_journal.GetFailurePath(0));
    EXPECT_STREQ("C:\\MyApp\\DAMAGED.TXT", engine.m_journal.GetFailurePath(1));
    // Files that fail do not keep the installation from being registered, unlike a key that cannot
    // be created.
    EXPECT_EQ("C:\\WINDOWS\\zaprem.exe C:\\MyApp\\install.log", fake::Registry()[kProductKey]["UninstallString"]);
}

// A run over 60,000 rows collects its lines, and the failures of a package
// whose every file body is missing, in lists that keep up with their length
// (four slots at a time, that many took minutes).
TEST_F(InstallRun, LongRunsCollectLinesAndFailuresInListsThatGrowInProportion)
{
    const int kPairs = 30000;
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_files.SetSize(2 * kPairs);
    // Each pair fills both lists evenly: the folder row gives a line and no failure, and the file
    // row, whose body is missing, gives a failure and no line.
    for (int i = 0; i < kPairs; ++i) {
        record.m_files.Add(("1 %MAINDIR%\\D" + std::to_string(i)).c_str());
        record.m_files.Add(("00%MAINDIR%\\F" + std::to_string(i) + ".TXT").c_str());
    }
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));   // where the log goes
    Attach(record, "");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);

    // The destination's line, one line for each pair and the Application line. So folder 0 is at
    // index 1, folder 29999 at index kPairs, and the Application line behind it.
    ASSERT_EQ(kPairs + 2, engine.m_journal.GetLines().GetSize());
    EXPECT_STREQ("CreateFolder C:\\MyApp\\D0", engine.m_journal.GetLines()[1]);
    EXPECT_STREQ("CreateFolder C:\\MyApp\\D29999", engine.m_journal.GetLines()[kPairs]);
    EXPECT_STREQ("Application MyApp 1.0", engine.m_journal.GetLines()[kPairs + 1]);
    EXPECT_TRUE(GrewInProportion(LayoutOf(engine.m_journal.GetLines())));

    // Exactly the files: the log's directory was made beforehand, so that an unwritten log does
    // not add one more.
    ASSERT_EQ(kPairs, engine.m_journal.GetFailureCount());
    EXPECT_STREQ("C:\\MyApp\\F0.TXT", engine.m_journal.GetFailurePath(0));
    EXPECT_STREQ("C:\\MyApp\\F29999.TXT", engine.m_journal.GetFailurePath(kPairs - 1));
    EXPECT_TRUE(GrewInProportion(LayoutOf(engine.m_journal.GetFailures())));
}

TEST_F(InstallRun, KeyThatCannotBeCreatedIsStillLoggedAndCounted)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_installUninstaller = 1;
    mkdir("C:/WINDOWS", 0777);
    // Refuses the product's key by name; the run has to cope with a refusal that comes after its
    // first steps.
    fake::FailKeyCreation(kProductKey);
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));   // where the log goes
    Attach(record, StoredBody("u"));
    // A key the system refuses stops the run: it is rolled back whole.
    EXPECT_EQ(0, engine.RunInstallation("C:\\MyApp", nullptr, 0));
    // Compared as integers so that a mismatch prints numbers.
    EXPECT_EQ(static_cast<int>(RunFailure::Key), static_cast<int>(engine.m_runFailure));
    // The parent key must be gone too, not just the one that was refused.
    EXPECT_TRUE(fake::Registry().empty());
    EXPECT_FALSE(Exists("C:/MyApp/install.log"));
    EXPECT_FALSE(Exists("C:/WINDOWS/ZAPREM.EXE"));
    EXPECT_EQ(0u, fake::Registry().count(kProductKey));
    // Rolling back undoes the work on disk and in the registry, but the journal in memory keeps
    // its lines, so the attempted key can still be read there behind the destination's line.
    EXPECT_EQ(std::string("CreateKey ") + kProductKey, Lines(engine.m_journal.GetLines())[1]);
    ASSERT_EQ(1, engine.m_journal.GetFailureCount());
    EXPECT_STREQ(kProductKey, engine.m_journal.GetFailurePath(0));
}

TEST_F(InstallRun, UninstallerPathThatDoesNotFitSkipsItsBody)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    record.m_installUninstaller = 1;
    // 253 characters; a backslash and the 10 characters of the file name bring the uninstaller's
    // path to 264, too long for a path, while the directory alone still fits.
    record.m_windowsDir = ("C:\\" + std::string(250, 'w')).c_str();
    ASSERT_EQ(0, mkdir(("C:/" + std::string(250, 'w')).c_str(), 0777));   // the run's journal goes there
    Attach(record, StoredBody("uninstaller"));
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    EXPECT_EQ(ftell(record.m_stream.File()), record.m_stream.FileEnd());
    // A lower bound, because later steps may fail as well; what matters is that the uninstaller
    // comes first, named by its bare file name since no full path could be built.
    EXPECT_GE(engine.m_journal.GetFailureCount(), 1);
    EXPECT_STREQ("ZAPREM.EXE", engine.m_journal.GetFailurePath(0));
}

TEST_F(InstallRun, ProgramObjectsWithoutAProgramsFolderAreCountedButLogged)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    // Null stands for a system that reports no Programs folder, so neither the folder nor the
    // shortcut can be made.
    fake::SetProgramsFolder(nullptr);
    AddFolderObject(record, "MyApp", "<MYAPP>");
    AddProgramObject(record, "Run", "MyApp", "%MAINDIR%\\APP.EXE");
    ASSERT_EQ(0, mkdir("C:/MyApp", 0777));   // where the log goes
    Attach(record, "");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    EXPECT_EQ(2, engine.m_journal.GetFailureCount());
    EXPECT_TRUE(fake::ShellLinks().empty());
    // Both objects keep their lines although they failed. An object whose path cannot be expanded
    // is treated differently: it gets a failure and no line, as the next test shows.
    const std::vector<std::string> lines = {"CreateFolder C:\\MyApp", "CreateFolder MyApp",
                                            "CreateObject MyApp\\Run.lnk", "Application MyApp 1.0"};
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
}

TEST_F(InstallRun, ObjectWhoseExpansionDoesNotFitIsNotMade)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    const std::string longDir = "C:\\" + std::string(200, 'd');
    // The destination has 203 characters, so the expanded path would need 203 + 1 + 203 + 6 = 413.
    AddProgramObject(record, "Long", "G", "%MAINDIR%\\%MAINDIR%\\A.EXE");
    // Placeholders are expanded in the arguments and the working directory too, not just in the
    // program's path.
    AddProgramObject(record, "Short", "G", "C:\\B.EXE", "%SYSTEM%\\x", "%WINDOWS%");
    ASSERT_EQ(0, mkdir(("C:/" + longDir.substr(3)).c_str(), 0777));   // where the log goes
    Attach(record, "");
    engine.RunInstallation(longDir.c_str(), nullptr, 0);
    ASSERT_EQ(1, engine.m_journal.GetFailureCount());
    // An object that could not be expanded is named by its title.
    EXPECT_STREQ("Long", engine.m_journal.GetFailurePath(0));
    ASSERT_EQ(1u, fake::ShellLinks().size());
    EXPECT_EQ("C:\\Programs\\G\\Short.lnk", fake::ShellLinks()[0].linkPath);
    EXPECT_EQ("C:\\WINDOWS\\SYSTEM\\x", fake::ShellLinks()[0].arguments);
    EXPECT_EQ("C:\\WINDOWS", fake::ShellLinks()[0].workDir);
    // The shortcut's folder G gets no CreateFolder line of its own, because no folder object names
    // it.
    const std::vector<std::string> lines = {"CreateFolder " + longDir, "CreateObject G\\Short.lnk",
                                            "Application MyApp 1.0"};
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
}

TEST_F(InstallRun, ObjectLinesUseTheUnexpandedTitleAndLocation)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record, engine);
    ASSERT_EQ(0, mkdir("C:/Programs", 0777));
    record.m_objectClasses.Add("wpfolder");     // the class is compared without case
    // A title that looks like a placeholder is taken literally, both in the log line and as the
    // name of the directory made.
    record.m_objectTitles.Add("%MAINDIR%");
    record.m_objectIds.Add("OBJECTID=<X>");
    record.m_objectLocations.Add("");
    record.m_objectWorkDirs.Add("");
    record.m_objectPaths.Add("");
    // No folder object has this id, so the location is used as it stands and becomes the
    // directory's name below the Programs folder.
    AddProgramObject(record, "T", "OBJECTID=<NOWHERE>", "C:\\HELP.HLP");
    Attach(record, "");
    engine.RunInstallation("C:\\MyApp", nullptr, 0);
    const std::vector<std::string> lines = {"CreateFolder C:\\MyApp", "CreateFolder %MAINDIR%",
                                            "CreateObject OBJECTID=<NOWHERE>\\T.lnk", "Application MyApp 1.0"};
    EXPECT_EQ(lines, Lines(engine.m_journal.GetLines()));
    EXPECT_TRUE(IsDirectory("C:/Programs/%MAINDIR%"));
    ASSERT_EQ(1u, fake::ShellLinks().size());
    EXPECT_EQ("C:\\Programs\\OBJECTID=<NOWHERE>\\T.lnk", fake::ShellLinks()[0].linkPath);
    // The target is a help file and not a program, so the link is made without an icon.
    EXPECT_FALSE(fake::ShellLinks()[0].hasIcon);
}

}  // namespace
}  // namespace enginetest
