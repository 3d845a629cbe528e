// The installation engine on Win32: the registry values, shortcuts read back
// through IShellLinkA, folders in the Programs folder, file times in local
// time and the install log's bytes. Everything made here is removed again,
// since all Win32 tests share one prefix.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <zlib.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "engine/InstallEngine.h"
#include "platform/Platform.h"
#include "engine/ProgramObject.h"
#include "EngineFiles.h"

namespace {

using namespace enginetest;

// SetUp and TearDown delete this whole tree, so it must not name a directory that holds anything
// else. The same goes for kMenuFolder in the Programs folder.
const char kRoot[] = "C:\\ondrix-engine-test";
const char kProduct[] = "OndrixEngineTest";
// The last part must stay equal to kProduct: the tests look for the engine's registration under
// this key and CleanUp deletes it.
const char kProductKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OndrixEngineTest";
const char kMenuFolder[] = "Ondrix Engine Test";

std::string WindowsDirectory()
{
    char buffer[MAX_PATH];
    // Asks Windows directly rather than the Plat functions, so this expected value does not depend
    // on the code under test.
    GetWindowsDirectoryA(buffer, sizeof buffer);
    return buffer;
}

std::string ProgramsFolder()
{
    // The buffer starts empty, so a call that leaves it alone yields "". CleanUp and the tests
    // check for that before they build paths on it.
    char buffer[kSystemPathSize] = "";
    PlatGetProgramsFolder(buffer, sizeof buffer);
    return buffer;
}

// A registry string value below HKEY_LOCAL_MACHINE, with its type and stated size.
bool ReadValue(const char* subkey, const char* name, std::string* text, DWORD* type, DWORD* size)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    // A value of more than 1024 bytes makes the query fail, and the function then returns false.
    char buffer[1024];
    *size = sizeof buffer;
    // On entry size holds the buffer's capacity, on return the number of bytes stored, including a
    // terminating NUL if there is one.
    const LONG result = RegQueryValueExA(key, name, NULL, type, reinterpret_cast<BYTE*>(buffer), size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        return false;
    // One NUL at the end is cut from the text but stays in the size: "abc" stored with its NUL
    // gives 3 characters and a size of 4. The test for a size above 0 keeps the index in range for
    // an empty value.
    text->assign(buffer, *size > 0 && buffer[*size - 1] == 0 ? *size - 1 : *size);
    return true;
}

bool KeyExists(const char* subkey)
{
    HKEY key;
    // Every failure to open counts as a missing key, whatever the reason.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

struct LinkInfo
{
    // Tells a link that could not be loaded from one whose fields are simply empty, so tests
    // assert it before they look at the rest.
    bool loaded = false;
    std::string target, arguments, description, workDir, icon;
    int iconIndex = -1;
};

LinkInfo ReadLink(const std::string& path)
{
    LinkInfo info;
    // There is no early return below, so each path reaches CoUninitialize, and both interfaces are
    // released before it.
    CoInitialize(NULL);
    IShellLinkA* link = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = NULL;
        if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
            WCHAR wide[MAX_PATH];
            // IPersistFile takes wide paths only; the length -1 converts up to and including the
            // NUL.
            MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
            if (SUCCEEDED(file->Load(wide, STGM_READ))) {
                info.loaded = true;
                char buffer[MAX_PATH];
                buffer[0] = 0;
                // SLGP_RAWPATH returns the path as it was stored, without expanding environment
                // variables.
                link->GetPath(buffer, sizeof buffer, NULL, SLGP_RAWPATH);
                info.target = buffer;
                // The buffer is emptied before each query, so a call that writes nothing gives ""
                // and not the text of the field before.
                buffer[0] = 0;
                link->GetArguments(buffer, sizeof buffer);
                info.arguments = buffer;
                buffer[0] = 0;
                link->GetDescription(buffer, sizeof buffer);
                info.description = buffer;
                buffer[0] = 0;
                link->GetWorkingDirectory(buffer, sizeof buffer);
                info.workDir = buffer;
                buffer[0] = 0;
                int index = -1;
                link->GetIconLocation(buffer, sizeof buffer, &index);
                info.icon = buffer;
                info.iconIndex = index;
            }
            file->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return info;
}

// The local time of a file's last-write and last-access times.
void LocalTimes(const std::string& path, SYSTEMTIME* written, SYSTEMTIME* accessed)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    // An ASSERT macro needs a function returning void, which is why the times come back through
    // pointers. A failure leaves only this function; the calling test runs on.
    ASSERT_NE(INVALID_HANDLE_VALUE, h) << path;
    FILETIME w, a, local;
    ASSERT_TRUE(GetFileTime(h, NULL, &a, &w));
    CloseHandle(h);
    FileTimeToLocalFileTime(&w, &local);
    FileTimeToSystemTime(&local, written);
    FileTimeToLocalFileTime(&a, &local);
    FileTimeToSystemTime(&local, accessed);
}

// Each test starts without the scratch directory, the product's registry key, the menu folder or a
// ZAPREM.EXE in the Windows directory, and leaves none of its own behind. SetUp moves an existing
// ZAPREM.EXE aside and TearDown puts it back, so a test may let the engine install one.
class Engine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A run that was broken off may have left things behind, and CreateDirectoryA fails on a
        // directory that exists.
        CleanUp();
        ASSERT_TRUE(CreateDirectoryA(kRoot, NULL));
        // Keep a ZAPREM.EXE that someone else put into the Windows directory.
        m_zaprem = WindowsDirectory() + "\\ZAPREM.EXE";
        // The saved copy lies beside kRoot and not in it, because TearDown removes kRoot before it
        // moves the file back.
        m_zapremAside = std::string(kRoot) + "-zaprem.saved";
        // MoveFileA does not replace an existing file, so a leftover with this name has to go
        // first.
        DeleteFileA(m_zapremAside.c_str());
        // False when there was no ZAPREM.EXE to move; TearDown then has nothing to restore.
        m_movedAside = MoveFileA(m_zaprem.c_str(), m_zapremAside.c_str()) != 0;
    }
    void TearDown() override
    {
        CleanUp();
        // The uninstaller a test installed must go first, or the move back would find its name
        // taken.
        DeleteFileA(m_zaprem.c_str());
        if (m_movedAside)
            MoveFileA(m_zapremAside.c_str(), m_zaprem.c_str());
    }
    static void CleanUp()
    {
        RemoveTree(kRoot);
        // The result is ignored, since in many tests the key was never made.
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kProductKey);
        const std::string programs = ProgramsFolder();
        // With an empty Programs folder the path would become "\Ondrix Engine Test" in the root of
        // the current drive.
        if (!programs.empty())
            RemoveTree(programs + "\\" + kMenuFolder);
    }

    // Gives the record a package file holding bytes.
    void Attach(CProjectRecord& record, const std::string& bytes)
    {
        // Needs kRoot, which SetUp has made. Each call writes the same package.1, so a second one
        // replaces the package of the first.
        const std::string path = std::string(kRoot) + "\\package.1";
        WriteFile(path, bytes);
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(nullptr, f);
        // The open file is handed to the record's stream and is not closed here. It stands at
        // offset 0, so the first body is the first one read.
        record.m_stream.Attach(f);
    }

    static void SetProject(CProjectRecord& record)
    {
        record.m_product = kProduct;
        record.m_version = "2.5";
        record.m_windowsDir = WindowsDirectory().c_str();
        char buffer[kSystemPathSize];
        // The results are not checked here; SystemDirectoriesOfThePrefix covers these calls.
        PlatGetSystemDirectory(buffer, sizeof buffer);
        record.m_systemDir = buffer;
        PlatGetProgramFilesDir(buffer, sizeof buffer);
        record.m_programFilesDir = buffer;
    }

    std::string m_zaprem, m_zapremAside;
    bool m_movedAside = false;
};

TEST_F(Engine, SystemDirectoriesOfThePrefix)
{
    char buffer[kSystemPathSize];
    ASSERT_EQ(1, PlatGetWindowsDirectory(buffer, sizeof buffer));
    // The case of letters is left open for the two Windows directories, while the Program Files
    // path below must match exactly.
    EXPECT_STRCASEEQ("C:\\windows", buffer);
    ASSERT_EQ(1, PlatGetSystemDirectory(buffer, sizeof buffer));
    EXPECT_STRCASEEQ("C:\\windows\\system32", buffer);
    ASSERT_EQ(1, PlatGetProgramFilesDir(buffer, sizeof buffer));
    EXPECT_STREQ("C:\\Program Files", buffer);
    ASSERT_EQ(1, PlatGetProgramsFolder(buffer, sizeof buffer));
    const std::string programs = buffer;
    EXPECT_TRUE(IsDirectory(programs)) << programs;
    // 9 is the length of "\Programs".
    EXPECT_EQ("\\Programs", programs.substr(programs.size() - 9));

    // Buffers that are too small: nothing is reported, the text stays.
    char small[8] = "sentinl";
    // "C:\windows" needs 11 bytes with its NUL and "C:\Program Files" 17, so neither fits into the
    // 5 and 8 bytes stated here.
    EXPECT_EQ(0, PlatGetWindowsDirectory(small, 5));
    EXPECT_EQ(0, PlatGetProgramFilesDir(small, sizeof small));
    EXPECT_STREQ("sentinl", small);
    // The stated size is the length without the NUL, one byte short: the boundary at which the
    // call still has to refuse.
    EXPECT_EQ(0, PlatGetProgramsFolder(small, static_cast<int>(programs.size())));
    EXPECT_STREQ("sentinl", small);
}

TEST_F(Engine, ExtractedFileCarriesTheStampInLocalTime)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record);
    // DOS times count in steps of two seconds, so the even 58 comes back unchanged. The second
    // body carries the same stamp and is there for the second call below.
    Attach(record, CompressedBody("stamped", DosDate(2003, 11, 28), DosTime(23, 59, 58)) +
                       CompressedBody("second", DosDate(2003, 11, 28), DosTime(23, 59, 58)));
    // The path starts at the third character of a row, hence substr(2) throughout; the second
    // character is the copy mode. The folders a and b do not exist yet, so the call has to make
    // them too.
    std::string row = std::string("00") + kRoot + "\\a\\b\\stamp.txt";
    EXPECT_EQ(1, engine.CopyCompressedFile(&row[0]));
    // Times first: reading the file may move its last-access time.
    SYSTEMTIME written, accessed;
    LocalTimes(row.substr(2), &written, &accessed);
    EXPECT_EQ("stamped", ReadFile(row.substr(2)));
    EXPECT_EQ(2003, written.wYear);
    EXPECT_EQ(11, written.wMonth);
    EXPECT_EQ(28, written.wDay);
    EXPECT_EQ(23, written.wHour);
    EXPECT_EQ(59, written.wMinute);
    EXPECT_EQ(58, written.wSecond);
    // Compares the whole structures, weekday and milliseconds included: the file's last access
    // must be set to the same moment as its last write.
    EXPECT_EQ(0, memcmp(&written, &accessed, sizeof written));

    FILE* f = PlatOpenFile(row.substr(2).c_str(), "rb");
    ASSERT_NE(nullptr, f);
    uint16_t date = 0, time = 0;
    // Reads the stamp back through the platform layer; it must give the very words that were
    // packed into the body.
    EXPECT_EQ(1, PlatGetFileDosTime(f, &date, &time));
    fclose(f);
    EXPECT_EQ(DosDate(2003, 11, 28), date);
    EXPECT_EQ(DosTime(23, 59, 58), time);

    // Mode '1' with the same stamp leaves the file alone.
    row[1] = '1';
    EXPECT_EQ(1, engine.CopyCompressedFile(&row[0]));
    // Had the file been written again, it would now hold "second".
    EXPECT_EQ("stamped", ReadFile(row.substr(2)));
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
}

TEST_F(Engine, ModeThreeBacksUpAndADamagedBodyRestoresTheEarlierFile)
{
    // The dot in the directory name checks that the backup name is built from the file's own
    // extension; cutting at the first dot would hit "My.Dir".
    const std::string dir = std::string(kRoot) + "\\My.Dir";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), NULL));
    WriteFile(dir + "\\a.txt", "first");
    WriteFile(dir + "\\a.bak", "stale");
    // Shares its base name with a.txt, so both files would want the same backup names.
    WriteFile(dir + "\\a.dat", "data");
    const uint16_t date = DosDate(2010, 1, 2), time = DosTime(3, 4, 6);
    std::string row = "03" + dir + "\\a.txt";
    {
        // The inner block ends this record and engine before the second Attach writes package.1
        // again. The later engine starts with an empty journal of its own.
        CProjectRecord record;
        CInstallEngine engine(record);
        SetProject(record);
        Attach(record, CompressedBody("second", date, time) + CompressedBody("new data", date, time));
        // a.bak is a file of the user's, not a backup of ours: it stays, and
        // the backup takes the next name.
        EXPECT_EQ(1, engine.CopyCompressedFile(&row[0]));
        EXPECT_EQ("second", ReadFile(dir + "\\a.txt"));
        EXPECT_EQ("stale", ReadFile(dir + "\\a.bak"));
        EXPECT_EQ("first", ReadFile(dir + "\\a.1.bak"));
        ASSERT_EQ(2, engine.m_journal.GetLines().GetSize());
        // The journal keeps its lines in the order they were made, and the rename is the first.
        // The written install.log turns that order round.
        EXPECT_EQ("Rename \"" + dir + "\\a.txt\" \"" + dir + "\\a.1.bak\"", std::string(engine.m_journal.GetLines()[0]));

        // a.1.bak now keeps the earlier a.txt: a.dat, whose backup would be
        // there too (A.bak being a.bak, in any case of letters), is not
        // installed by this installation.
        std::string other = "03" + dir + "\\A.DAT";
        EXPECT_EQ(0, engine.CopyCompressedFile(&other[0]));
        EXPECT_EQ("data", ReadFile(dir + "\\a.dat"));
        EXPECT_EQ("first", ReadFile(dir + "\\a.1.bak"));
        // The refused row adds one failure but no log line, so the count stays at the 2 of the
        // first row.
        EXPECT_EQ(2, engine.m_journal.GetLines().GetSize());
        EXPECT_EQ(1, engine.m_journal.GetFailureCount());
    }

    // A later installation (that knows of no earlier one) with a damaged
    // body: the body is found damaged before anything that was there is
    // touched, so a.txt and both files with backup names stay as they were,
    // and nothing goes to a.2.bak.
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record);
    // The stamp is valid and only the compressed data is damaged, so the refusal comes from the
    // body itself.
    Attach(record, CompressedBodyOf(Damaged(ZlibStream(std::string(5000, 'x'))), date, time));
    EXPECT_EQ(0, engine.CopyCompressedFile(&row[0]));
    EXPECT_EQ("second", ReadFile(dir + "\\a.txt"));
    EXPECT_EQ("stale", ReadFile(dir + "\\a.bak"));
    EXPECT_EQ("first", ReadFile(dir + "\\a.1.bak"));
    // "(missing)" is what ReadFile returns for a file that does not exist.
    EXPECT_EQ("(missing)", ReadFile(dir + "\\a.2.bak"));
    EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
    EXPECT_EQ(1, engine.m_journal.GetFailureCount());
}

// Setup.BAK backs up to Setup.bak, the same file here: clearing the way for
// the backup would delete it. The row is refused and the file kept.
TEST_F(Engine, ModeThreeKeepsATargetThatIsItsOwnBackupName)
{
    const std::string dir = std::string(kRoot) + "\\Own";
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), NULL));
    WriteFile(dir + "\\Setup.BAK", "kept");
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record);
    const uint16_t date = DosDate(2010, 1, 2), time = DosTime(3, 4, 6);
    // The second body shows whether the refused row still used up its own. If it did not, the row
    // after it would receive "new".
    Attach(record, CompressedBody("new", date, time) + CompressedBody("next", date, time));
    std::string row = "03" + dir + "\\Setup.BAK";
    EXPECT_EQ(0, engine.CopyCompressedFile(&row[0]));
    EXPECT_EQ("kept", ReadFile(dir + "\\Setup.BAK"));
    EXPECT_EQ(0, engine.m_journal.GetLines().GetSize());
    ASSERT_EQ(1, engine.m_journal.GetFailureCount());
    // The failure list holds the path without the row's two leading characters.
    EXPECT_EQ(row.substr(2), std::string(engine.m_journal.GetFailurePath(0)));
    std::string next = "00" + dir + "\\next.txt";
    EXPECT_EQ(1, engine.CopyCompressedFile(&next[0]));
    // "next" proves that the package stayed in step with the rows after the refusal.
    EXPECT_EQ("next", ReadFile(dir + "\\next.txt"));
}

TEST_F(Engine, InstallationRegistersTheUninstallerMakesShortcutsAndWritesTheLog)
{
    const std::string dest = std::string(kRoot) + "\\App";
    const std::string programs = ProgramsFolder();
    ASSERT_FALSE(programs.empty());
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record);
    record.m_installUninstaller = 1;
    // Becomes the log's "Run early" line. It is the last line of the file, which makes it the
    // earliest entry.
    record.m_runEntryEarly = "early";
    record.m_files.Add("00%MAINDIR%\\APP.EXE");
    // A row that starts with '1' stands for a directory and takes no body from the package. With
    // nothing to put into it, it ends up as a log line only, as the check on DATA below shows.
    record.m_files.Add("1 %MAINDIR%\\DATA");
    record.m_files.Add("00%MAINDIR%\\HELP.HLP");
    // The columns are class, title, id, location, working directory and path. For a program the id
    // column holds its arguments: "-q %MAINDIR%\x" comes back from the shortcut with the
    // destination filled in.
    const char* folderRow[] = {"WPFolder", kMenuFolder, "OBJECTID=<T>", "", "", ""};
    const char* appRow[] = {"WPProgram", "App", "-q %MAINDIR%\\x", kMenuFolder, "%MAINDIR%", "%MAINDIR%\\APP.EXE"};
    const char* helpRow[] = {"WPProgram", "Help", "", kMenuFolder, "", "%MAINDIR%\\HELP.HLP"};
    for (const char** row : {folderRow, appRow, helpRow}) {
        // The six lists are parallel, so each row must add one entry to every one of them, even an
        // empty one, or later rows would mix their fields.
        record.m_objectClasses.Add(row[0]);
        record.m_objectTitles.Add(row[1]);
        record.m_objectIds.Add(row[2]);
        record.m_objectLocations.Add(row[3]);
        record.m_objectWorkDirs.Add(row[4]);
        record.m_objectPaths.Add(row[5]);
    }
    const uint16_t date = DosDate(2001, 6, 15), time = DosTime(10, 30, 20);
    // The bodies follow the order of the file rows, APP.EXE and then HELP.HLP, with none for DATA.
    // The uninstaller comes last and is stored uncompressed.
    Attach(record, CompressedBody("MZ app", date, time) + CompressedBody("help", date, time) +
                       StoredBody("MZ uninstaller"));

    engine.RunInstallation(dest.c_str(), nullptr, 0);
    EXPECT_EQ(0, engine.m_journal.GetFailureCount());
    // Names each failed path, so that a failing run says more than the count above.
    for (int i = 0; i < engine.m_journal.GetFailureCount(); ++i)
        ADD_FAILURE() << engine.m_journal.GetFailurePath(i);

    // Files
    EXPECT_EQ("MZ app", ReadFile(dest + "\\APP.EXE"));
    EXPECT_EQ("help", ReadFile(dest + "\\HELP.HLP"));
    EXPECT_FALSE(Exists(dest + "\\DATA"));
    // The uninstaller goes into the Windows directory and not into the destination.
    EXPECT_EQ("MZ uninstaller", ReadFile(m_zaprem));

    // Registry
    std::string text;
    DWORD type = 0, size = 0;
    ASSERT_TRUE(ReadValue(kProductKey, "DisplayName", &text, &type, &size));
    EXPECT_EQ(std::string(kProduct) + " 2.5", text);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    // The extra 1 is the terminating NUL, which must be stored and counted with the value.
    EXPECT_EQ(text.size() + 1, size);
    ASSERT_TRUE(ReadValue(kProductKey, "UninstallString", &text, &type, &size));
    // The command is the program, one blank and the log's path without quotes. drive_demo takes
    // the log path from this string by cutting at the first blank.
    EXPECT_EQ("C:\\windows\\zaprem.exe " + dest + "\\install.log", text);
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(text.size() + 1, size);

    // Program objects
    const std::string menu = programs + "\\" + kMenuFolder;
    EXPECT_TRUE(IsDirectory(menu));
    LinkInfo app = ReadLink(menu + "\\App.lnk");
    ASSERT_TRUE(app.loaded);
    EXPECT_STRCASEEQ((dest + "\\APP.EXE").c_str(), app.target.c_str());
    EXPECT_EQ("-q " + dest + "\\x", app.arguments);
    EXPECT_EQ("App", app.description);
    EXPECT_EQ(dest, app.workDir);
    // The object row names no icon; a target ending in .exe serves as its own, with index 0.
    EXPECT_STRCASEEQ((dest + "\\APP.EXE").c_str(), app.icon.c_str());
    EXPECT_EQ(0, app.iconIndex);
    LinkInfo help = ReadLink(menu + "\\Help.lnk");
    ASSERT_TRUE(help.loaded);
    EXPECT_STRCASEEQ((dest + "\\HELP.HLP").c_str(), help.target.c_str());
    EXPECT_EQ("Help", help.description);
    EXPECT_EQ("", help.arguments);
    EXPECT_EQ("", help.icon) << "no icon without .exe";

    // The log, newest line first, each ending with CR LF.
    const std::string expected = std::string("Application ") + kProduct + " 2.5\r\n" +
                                 "CreateObject " + kMenuFolder + "\\Help.lnk\r\n" +
                                 "CreateObject " + kMenuFolder + "\\App.lnk\r\n" +
                                 "CreateFolder " + kMenuFolder + "\r\n" +
                                 "CreateKey " + kProductKey + "\r\n" +
                                 "CopyFile " + dest + "\\HELP.HLP\r\n" +
                                 "CreateFolder " + dest + "\\DATA\r\n" +
                                 "CopyFile " + dest + "\\APP.EXE\r\n" +
                                 "CreateFolder " + dest + "\r\n" +
                                 "Run early\r\n";
    // The whole text is compared, so order and line ends count as well. Read from the bottom it is
    // the course of the installation: run entry, destination, files, registry key, program
    // objects, application. The uninstaller's copy gets no line.
    EXPECT_EQ(expected, ReadFile(dest + "\\install.log"));
}

TEST_F(Engine, WithoutUninstallerNoKeyIsMade)
{
    CProjectRecord record;
    CInstallEngine engine(record);
    SetProject(record);
    record.m_installUninstaller = 0;
    // A body is present so that a wrong attempt to extract an uninstaller would have something to
    // read.
    Attach(record, StoredBody("not read"));
    const std::string dest = std::string(kRoot) + "\\NoUninstaller";
    // The destination exists beforehand, yet the log expected below still has its CreateFolder
    // line.
    ASSERT_TRUE(CreateDirectoryA(dest.c_str(), NULL));
    engine.RunInstallation(dest.c_str(), nullptr, 0);
    EXPECT_FALSE(KeyExists(kProductKey));
    EXPECT_FALSE(Exists(m_zaprem));
    // The file position is still 0, so nothing was read from the package.
    EXPECT_EQ(0, ftell(record.m_stream.File()));
    EXPECT_EQ("Application " + std::string(kProduct) + " 2.5\r\nCreateFolder " + dest + "\r\n",
              ReadFile(dest + "\\install.log"));
}

TEST_F(Engine, ShellLinkWrapperStoresOnlyWhatItIsGiven)
{
    const std::string programs = ProgramsFolder();
    ASSERT_FALSE(programs.empty());
    const std::string menu = programs + "\\" + kMenuFolder;
    // The folder is made by hand, since the link call does not create missing folders; the case
    // with "none" below relies on that.
    ASSERT_TRUE(CreateDirectoryA(menu.c_str(), NULL));
    const std::string target = std::string(kRoot) + "\\tool.exe";
    WriteFile(target, "MZ");
    const std::string linkPath = menu + "\\plain.lnk";
    // No icon is passed although the target ends in .exe. The link must then have none, which
    // shows that choosing the program's own icon is left to the caller.
    EXPECT_EQ(1, PlatCreateShellLink(target.c_str(), "a b", "Plain", kRoot, NULL, linkPath.c_str()));
    LinkInfo plain = ReadLink(linkPath);
    ASSERT_TRUE(plain.loaded);
    EXPECT_EQ("", plain.icon);
    EXPECT_EQ("a b", plain.arguments);
    EXPECT_EQ("Plain", plain.description);
    EXPECT_EQ(kRoot, plain.workDir);
    // A folder that does not exist: nothing saved.
    EXPECT_EQ(0, PlatCreateShellLink(target.c_str(), "", "", "", NULL, (menu + "\\none\\x.lnk").c_str()));
    // The folder object ignores its location and uses an existing folder.
    EXPECT_EQ(1, CreateProgramObject(CInstallScope::Machine(), "WPFolder", kMenuFolder, "", "", "", "Elsewhere"));
    // The location "Elsewhere" must not turn into a folder, while the call above reports success
    // for the menu folder that is already there.
    EXPECT_FALSE(Exists(programs + "\\Elsewhere"));
}

}  // namespace
