// The application object: start-up from a given module path, the order of
// InitInstance / Run / ExitInstance, the message loop, the profile functions
// on a real .ini file, and the assertion report read from the real message
// box and answered by the test.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "framework/Limits.h"
#include "tests/common/FileBytes.h"
#include "resource.h"

// The number after each name is the size in bytes of its stdcall arguments on 32-bit Windows: two
// four-byte arguments make 8, one makes 4. malloc is cdecl and carries no such suffix, so its slot
// is declared by hand below.
VEK_IMPORT_SLOT(GetProcAddress, 8)
VEK_IMPORT_SLOT(LoadLibraryA, 4)
extern "C" void* iat_malloc __asm__("__imp__malloc");

namespace {

// Records what start-up handed to it and which overridables ran.
class CRecordingApp : public CWinApp
{
public:
    explicit CRecordingApp(const char* name = nullptr, int initResult = 1)
        : CWinApp(name), m_initResult(initResult) {}

    // Copies the texts while start-up still holds them. By the time VekStartup returns, m_exeName
    // and m_profileName are null again, so a test that looked only afterwards could not see them.
    // A null pointer is stored as "<null>", which keeps it apart from an empty text.
    int InitInstance() override
    {
        calls += "I";
        exeName = m_exeName ? m_exeName : "<null>";
        profileName = m_profileName ? m_profileName : "<null>";
        appName = m_appName ? m_appName : "<null>";
        // Keeps the address as well as the text, so that a test can tell a name that was passed
        // through from a copy with the same letters.
        appNamePointer = m_appName;
        return m_initResult;
    }
    void Run() override { calls += "R"; }
    void ExitInstance() override { calls += "E"; }

    int m_initResult;
    std::string calls;
    std::string exeName, profileName, appName;
    const char* appNamePointer = nullptr;
};

// The framework takes its newer and non-system entry points through
// GetProcAddress; the hook below records every lookup ("module!name") and can
// hand out stand-ins. Stand-ins append what they were called with to g_calls.
void* g_realGetProcAddress;
void* g_realLoadLibraryA;
std::string g_lookups;
std::string g_loads;
std::string g_calls;

struct StandIn
{
    const char* name;
    void* function;   // null: the lookup fails
};
// Borrowed from the test. The tests declare the array before the LookupRecorder, so it is still
// alive when the recorder's destructor drops the pointer.
const StandIn* g_standIns;
size_t g_standInCount;

// Gives the file name of a module in lower case, because the loader may report the path in any
// case and the expected strings are lower case. If the path can't be read, the buffer stays empty
// and so does the result.
std::string BaseName(HMODULE module)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(module, path, sizeof path);
    std::string s(path);
    size_t slash = s.find_last_of("\\/");
    s = slash == std::string::npos ? s : s.substr(slash + 1);
    // tolower takes an unsigned char value, and a negative char would be outside its range, hence
    // the cast.
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

FARPROC WINAPI RecordGetProcAddress(HMODULE module, LPCSTR name)
{
    // A name whose high word is zero is an ordinal and not a pointer to text. It must be passed on
    // before the logging and strcmp below, which would read from that small number as an address.
    if (HIWORD((DWORD_PTR)name) == 0)
        return ((FARPROC(WINAPI*)(HMODULE, LPCSTR))g_realGetProcAddress)(module, name);
    g_lookups += BaseName(module) + "!" + name + ";";
    for (size_t i = 0; i < g_standInCount; ++i) {
        if (strcmp(g_standIns[i].name, name) == 0)
            return (FARPROC)g_standIns[i].function;
    }
    return ((FARPROC(WINAPI*)(HMODULE, LPCSTR))g_realGetProcAddress)(module, name);
}

// Only records; the library is still loaded by the real function, so the caller gets a usable
// handle.
HMODULE WINAPI RecordLoadLibraryA(LPCSTR name)
{
    g_loads += std::string(name) + ";";
    return ((HMODULE(WINAPI*)(LPCSTR))g_realLoadLibraryA)(name);
}

// Hooks both for the life of the object.
class LookupRecorder
{
public:
    LookupRecorder(const StandIn* standIns = nullptr, size_t count = 0)
        : m_lookup((void**)&iat_GetProcAddress, (void*)RecordGetProcAddress),
          m_load((void**)&iat_LoadLibraryA, (void*)RecordLoadLibraryA)
    {
        g_realGetProcAddress = m_lookup.Original();
        g_realLoadLibraryA = m_load.Original();
        g_lookups.clear();
        g_loads.clear();
        g_calls.clear();
        g_standIns = standIns;
        g_standInCount = count;
    }
    // This body runs before the ScopedHook members are destroyed. With the count at zero, a lookup
    // made in between falls through to the real function and not to an array that is about to go
    // away.
    ~LookupRecorder() { g_standIns = nullptr; g_standInCount = 0; }

private:
    ScopedHook m_lookup;
    ScopedHook m_load;
};

void* g_realInitCommonControls;

// Logs the call, then finds the real InitCommonControls and calls it, so that the control classes
// really are registered. The lookup goes through g_realGetProcAddress: the hooked one would hand
// back this very function and the call would recurse without end.
void WINAPI CountInitCommonControls()
{
    g_calls += "InitCommonControls;";
    g_realInitCommonControls =
        (void*)((FARPROC(WINAPI*)(HMODULE, LPCSTR))g_realGetProcAddress)(
            GetModuleHandleA("comctl32.dll"), "InitCommonControls");
    if (g_realInitCommonControls != nullptr)
        ((void(WINAPI*)())g_realInitCommonControls)();
}

BOOL WINAPI FakeSetDefaultDllDirectories(DWORD flags)
{
    char text[32];
    sprintf(text, "SetDefaultDllDirectories(%lx);", (unsigned long)flags);
    g_calls += text;
    return TRUE;
}

BOOL WINAPI FailingSetDefaultDllDirectories(DWORD flags)
{
    FakeSetDefaultDllDirectories(flags);
    return FALSE;
}

BOOL WINAPI FakeSetDllDirectoryA(LPCSTR path)
{
    // The quotes are part of the entry, so an empty path and a null one leave different traces.
    g_calls += std::string("SetDllDirectoryA(\"") + (path ? path : "<null>") + "\");";
    return TRUE;
}

TEST(Startup, PathsFromTheModulePath)
{
    const std::string longDir(130, 'd');
    struct Row
    {
        int line;
        std::string path;
        const char* givenName;
        // Null marks the row whose path is too long; its expected texts are then computed from the
        // path in the loop.
        const char* exe;
        const char* profile;
        const char* app;
    };
    // Only a final ".exe" is removed, in any case: "SETUP.BIN" stays whole and "exe" without the
    // dot is a plain name. The application name is what follows the last backslash, slash or
    // colon, so "C:prog.exe" gives "prog" and a path ending in a backslash gives an empty name. A
    // name given to the constructor replaces only the application name, not the two paths.
    const Row rows[] = {
        { __LINE__, "C:\\A\\SETUP.EXE", nullptr, "C:\\A\\SETUP", "C:\\A\\SETUP.ini", "SETUP" },
        { __LINE__, "C:\\A\\SETUP.Exe", nullptr, "C:\\A\\SETUP", "C:\\A\\SETUP.ini", "SETUP" },
        { __LINE__, "C:\\A\\setup.exe", nullptr, "C:\\A\\setup", "C:\\A\\setup.ini", "setup" },
        { __LINE__, "C:\\A\\SETUP.BIN", nullptr, "C:\\A\\SETUP.BIN", "C:\\A\\SETUP.BIN.ini", "SETUP.BIN" },
        { __LINE__, "C:\\A\\SETUP.EXE", "MyApp", "C:\\A\\SETUP", "C:\\A\\SETUP.ini", "MyApp" },
        { __LINE__, "C:/A/B/tool.exe", nullptr, "C:/A/B/tool", "C:/A/B/tool.ini", "tool" },
        { __LINE__, "C:prog.exe", nullptr, "C:prog", "C:prog.ini", "prog" },
        { __LINE__, "SETUP.EXE", nullptr, "SETUP", "SETUP.ini", "SETUP" },
        { __LINE__, "C:\\A\\SETUPEXE", nullptr, "C:\\A\\SETUPEXE", "C:\\A\\SETUPEXE.ini", "SETUPEXE" },
        { __LINE__, "exe", nullptr, "exe", "exe.ini", "exe" },
        { __LINE__, ".exe", nullptr, "", ".ini", "" },
        { __LINE__, "C:\\dir\\", nullptr, "C:\\dir\\", "C:\\dir\\.ini", "" },
        // At most 127 characters are read, so ".exe" beyond them is not seen.
        { __LINE__, "C:\\" + longDir + "\\x.exe", nullptr, nullptr, nullptr, nullptr },
    };
    for (const Row& row : rows) {
        CRecordingApp app(row.givenName);
        char commandLine[] = "the command line";
        HINSTANCE instance = GetModuleHandleA(nullptr);
        EXPECT_EQ(0, VekStartup(&app, instance, row.path.c_str(), commandLine, SW_SHOWMINIMIZED))
            << "line " << row.line;
        EXPECT_EQ("IRE", app.calls) << "line " << row.line;
        if (row.exe != nullptr) {
            EXPECT_EQ(row.exe, app.exeName) << "line " << row.line;
            EXPECT_EQ(row.profile, app.profileName) << "line " << row.line;
            EXPECT_EQ(row.app, app.appName) << "line " << row.line;
        } else {
            // With a limit of 127, the three characters "C:\" and 124 of the 130 letters remain.
            // The limit applies to the path read, not to the profile name: ".ini" is added after
            // the cut, which makes 131 characters.
            std::string cut = row.path.substr(0, kShortTextLimit);
            EXPECT_EQ(cut, app.exeName) << "line " << row.line;
            EXPECT_EQ(cut + ".ini", app.profileName) << "line " << row.line;
        }
        EXPECT_EQ(instance, app.m_instance);
        EXPECT_EQ(SW_SHOWMINIMIZED, app.m_showCommand);
        EXPECT_EQ(commandLine, app.m_commandLine);
        // The texts start-up made are gone with it; a given name stays.
        EXPECT_EQ(nullptr, app.m_exeName);
        EXPECT_EQ(nullptr, app.m_profileName);
        if (row.givenName != nullptr) {
            // Both sides are char pointers, so EXPECT_EQ compares addresses here and not letters.
            EXPECT_EQ(row.givenName, app.appNamePointer) << "the given text itself";
            EXPECT_EQ(row.givenName, app.m_appName);
        } else {
            EXPECT_EQ(nullptr, app.m_appName);
        }
    }
}

TEST(Startup, RunAndExitInstanceOnlyAfterInitInstanceReturnsOne)
{
    struct Row { int line; int initResult; const char* calls; };
    // Only exactly 1 lets start-up continue; 2 and -1 stop it just as 0 does, and ExitInstance is
    // then skipped along with Run. The result is 0 in all four rows, so it doesn't tell a refused
    // start from a normal end.
    const Row rows[] = {
        { __LINE__, 1, "IRE" },
        { __LINE__, 2, "I" },
        { __LINE__, 0, "I" },
        { __LINE__, -1, "I" },
    };
    for (const Row& row : rows) {
        CRecordingApp app(nullptr, row.initResult);
        char commandLine[] = "";
        EXPECT_EQ(0, VekStartup(&app, GetModuleHandleA(nullptr), "C:\\A\\SETUP.EXE", commandLine,
                                SW_SHOW))
            << "line " << row.line;
        EXPECT_EQ(row.calls, app.calls) << "line " << row.line;
    }
    char commandLine[] = "";
    // Without an application object start-up must return 0 instead of calling through the null
    // pointer.
    EXPECT_EQ(0, VekStartup(nullptr, GetModuleHandleA(nullptr), "C:\\A\\SETUP.EXE", commandLine,
                            SW_SHOW));
}

// The program's exit code is the application's m_exitCode: 0 unless the
// program set another, in InitInstance or in Run.
TEST(Startup, ReturnsTheExitCodeTheProgramSet)
{
    // A negative atInit or atRun means that the step leaves m_exitCode alone. This keeps 0
    // available as a value that is set on purpose.
    class CExitingApp : public CWinApp
    {
    public:
        CExitingApp(int atInit, int atRun, int initResult)
            : m_atInit(atInit), m_atRun(atRun), m_initResult(initResult) {}
        int InitInstance() override
        {
            if (m_atInit >= 0)
                m_exitCode = m_atInit;
            return m_initResult;
        }
        void Run() override
        {
            if (m_atRun >= 0)
                m_exitCode = m_atRun;
        }
        int m_atInit, m_atRun, m_initResult;
    };
    struct Row { int line; int atInit; int atRun; int initResult; int expected; };
    // In the row 4, 0 InitInstance stores 4 and Run overwrites it with 0, so the later value wins.
    // In the last row InitInstance stores 2 and returns 0, so Run never gets to store its 3 and
    // the result is 2.
    const Row rows[] = {
        { __LINE__, -1, -1, 1, 0 },
        { __LINE__, -1, 3, 1, 3 },
        { __LINE__, 4, -1, 1, 4 },
        { __LINE__, 4, 0, 1, 0 },
        { __LINE__, 2, 3, 0, 2 },     // Run is not called
    };
    for (const Row& row : rows) {
        CExitingApp app(row.atInit, row.atRun, row.initResult);
        EXPECT_EQ(0, app.m_exitCode) << "line " << row.line;
        char commandLine[] = "";
        EXPECT_EQ(row.expected, VekStartup(&app, GetModuleHandleA(nullptr), "C:\\A\\SETUP.EXE",
                                           commandLine, SW_SHOW))
            << "line " << row.line;
    }
}

TEST(Startup, OwnModulePathCommonControlsAndFileLimit)
{
    char own[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, own, sizeof own);
    std::string expect(own);
    // A longer path would be cut by start-up, and the expected text below, taken from the whole
    // path, would no longer match.
    ASSERT_LT(expect.size(), 128u) << "the test program's path must fit";
    ASSERT_GT(expect.size(), 4u);
    // Drops the four characters of ".exe". The check above keeps the unsigned subtraction from
    // wrapping round.
    expect.resize(expect.size() - 4);

    // Starts well below the 150 expected at the end, so that the raise made by start-up can be
    // seen.
    _setmaxstdio(20);
    g_realInitCommonControls = nullptr;
    CRecordingApp app;
    char commandLine[] = "";
    {
        const StandIn standIns[] = {{"InitCommonControls", (void*)CountInitCommonControls}};
        LookupRecorder recorder(standIns, 1);
        // The null module path makes start-up ask for the path of the running program, which is
        // what the expected text was built from.
        VekStartup(&app, GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
        // comctl32 by name (so from wherever the DLL search allows), its
        // InitCommonControls called once, before InitInstance.
        EXPECT_EQ("comctl32.dll;", g_loads);
        EXPECT_EQ("comctl32.dll!InitCommonControls;", g_lookups);
        EXPECT_EQ("InitCommonControls;", g_calls);
        EXPECT_EQ("IRE", app.calls);
    }
    EXPECT_NE(nullptr, g_realInitCommonControls) << "the real one was reached";
    EXPECT_EQ(expect, app.exeName);
    EXPECT_EQ(expect + ".ini", app.profileName);
    EXPECT_EQ(150, _getmaxstdio());

    // A higher limit is left as it is.
    _setmaxstdio(512);
    CRecordingApp again;
    VekStartup(&again, GetModuleHandleA(nullptr), nullptr, commandLine, SW_SHOW);
    EXPECT_EQ(512, _getmaxstdio());

    // The tab class is registered by comctl32, so creating such a window shows that the library is
    // loaded and usable.
    HWND tab = CreateWindowExA(0, "SysTabControl32", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    EXPECT_NE(nullptr, tab);
    DestroyWindow(tab);
}

// A comctl32 without InitCommonControls: start-up goes on without it.
TEST(Startup, CommonControlsEntryMissing)
{
    // The null entry matters: with an empty list the hook would pass the name on and the real
    // function would be found.
    const StandIn standIns[] = {{"InitCommonControls", nullptr}};
    LookupRecorder recorder(standIns, 1);
    CRecordingApp app;
    char commandLine[] = "";
    EXPECT_EQ(0, VekStartup(&app, GetModuleHandleA(nullptr), "C:\\A\\SETUP.EXE", commandLine, SW_SHOW));
    EXPECT_EQ("comctl32.dll!InitCommonControls;", g_lookups);
    EXPECT_EQ("IRE", app.calls);
}

// The entry's first step, on Windows versions with and without
// SetDefaultDllDirectories. The stand-ins only record: the test program's
// own DLL search stays as it is.
TEST(Startup, DllSearchRestrictedToTheSystemDirectory)
{
    struct Row
    {
        int line;
        void* setDefault;
        void* setDirectory;
        const char* lookups;
        const char* calls;
    };
    // The older SetDllDirectoryA is looked up only if the newer function is missing or returns
    // FALSE. In the third row the newer one is called, fails, and both calls appear in the log. In
    // the last row both lookups fail and nothing is called. The flags are logged in hexadecimal,
    // so 800 stands for 0x800.
    const Row rows[] = {
        { __LINE__, (void*)FakeSetDefaultDllDirectories, (void*)FakeSetDllDirectoryA,
          "kernel32.dll!SetDefaultDllDirectories;", "SetDefaultDllDirectories(800);" },
        { __LINE__, nullptr, (void*)FakeSetDllDirectoryA,
          "kernel32.dll!SetDefaultDllDirectories;kernel32.dll!SetDllDirectoryA;",
          "SetDllDirectoryA(\"\");" },
        { __LINE__, (void*)FailingSetDefaultDllDirectories, (void*)FakeSetDllDirectoryA,
          "kernel32.dll!SetDefaultDllDirectories;kernel32.dll!SetDllDirectoryA;",
          "SetDefaultDllDirectories(800);SetDllDirectoryA(\"\");" },
        { __LINE__, nullptr, nullptr,
          "kernel32.dll!SetDefaultDllDirectories;kernel32.dll!SetDllDirectoryA;", "" },
    };
    for (const Row& row : rows) {
        const StandIn standIns[] = {{"SetDefaultDllDirectories", row.setDefault},
                                    {"SetDllDirectoryA", row.setDirectory}};
        // Built anew in each pass, which empties the logs; otherwise the entries of earlier rows
        // would pile up in the comparison.
        LookupRecorder recorder(standIns, 2);
        VekRestrictDllSearch();
        EXPECT_EQ(row.lookups, g_lookups) << "line " << row.line;
        EXPECT_EQ(row.calls, g_calls) << "line " << row.line;
        EXPECT_EQ("", g_loads) << "line " << row.line << ": nothing loaded before the search is set";
    }
}

TEST(App, ConstructorAccessorsAndDefaults)
{
    CWinApp first("First");
    EXPECT_EQ(&first, VekGetWinApp());
    {
        CWinApp second;
        // The constructor makes the newest object the current application, and the three accessors
        // must agree on it.
        EXPECT_EQ(&second, VekGetWinApp());
        EXPECT_EQ(&second, VekGetApp());
        EXPECT_EQ(&second, AfxGetApp());
        EXPECT_EQ(5, second.m_showCommand);
        EXPECT_EQ(nullptr, second.m_instance);
        EXPECT_EQ(nullptr, second.m_appName);
        EXPECT_EQ(nullptr, second.m_mainWindow);
        EXPECT_EQ(0, second.m_profileString.GetLength());
    }
    EXPECT_STREQ("First", first.m_appName);
}

// Counts the messages the default loop dispatches to it.
class CLoopWnd : public CFrameWnd
{
public:
    void OnPing() { ++pings; }
    int pings = 0;
    VEK_DECLARE_MESSAGE_MAP()
};

VEK_BEGIN_MESSAGE_MAP(CLoopWnd, CFrameWnd)
    { WM_APP, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CLoopWnd::OnPing) },
VEK_END_MESSAGE_MAP()

TEST(App, DefaultRunDispatchesUntilTheQuitMessage)
{
    CWinApp app;
    CLoopWnd window;
    ASSERT_EQ(1, window.Create(0, 0, 100, 100, "loop", IDR_MAIN));
    for (int i = 0; i < 3; ++i)
        PostMessageA(window.m_hwnd, WM_APP, 0, 0);
    // Windows hands out the quit message only when no posted messages are left, so the three pings
    // come first. It must be asked for before Run, which would otherwise wait for messages
    // forever.
    PostQuitMessage(0);
    app.Run();
    EXPECT_EQ(3, window.pings);
    // m_message still holds the last message fetched, which is how the end of the loop can be
    // checked from outside. A quit message belongs to the thread and has no window.
    EXPECT_EQ((UINT)WM_QUIT, app.m_message.message);
    EXPECT_EQ(nullptr, app.m_message.hwnd);
    DestroyWindow(window.m_hwnd);
}

// Deletes what an earlier run may have left, so that values read back can only come from the
// current test.
std::string TempIni(const char* name)
{
    char dir[MAX_PATH] = "";
    GetTempPathA(sizeof dir, dir);
    std::string path = std::string(dir) + name;
    DeleteFileA(path.c_str());
    return path;
}

std::string FileText(const std::string& path)
{
    return testfile::FileBytes(path, "<missing>");
}

TEST(Profile, ReadsAndWritesTheProgramsIniFile)
{
    CWinApp app;
    std::string own = TempIni("vek_profile_test.ini");
    std::string other = TempIni("vek_profile_other.ini");
    // A writable, zero-terminated copy owned by the test takes the place of the profile name that
    // VekStartup would have made.
    std::vector<char> ownName(own.begin(), own.end());
    ownName.push_back(0);
    app.m_profileName = ownName.data();

    EXPECT_NE(0, app.WriteProfileStringA("Main", "Name", "value one"));
    EXPECT_NE(0, app.WriteProfileInt("Main", "Count", -42));
    // Uses the same section and key as the first write but names another file; the checks on both
    // files below show that the two don't mix.
    EXPECT_NE(0, app.WriteProfileStringA("Main", "Name", "elsewhere", other.c_str()));
    std::string text = FileText(own);
    EXPECT_NE(std::string::npos, text.find("[Main]")) << text;
    EXPECT_NE(std::string::npos, text.find("Name=value one")) << text;
    EXPECT_NE(std::string::npos, text.find("Count=-42")) << text;

    CString& first = app.GetProfileStringA("Main", "Name", "default");
    EXPECT_STREQ("value one", (const char*)first);
    CString& second = app.GetProfileStringA("Main", "Name", "default", other.c_str());
    // GetProfileStringA returns a reference to the application's own m_profileString. Each call
    // overwrites the previous result, so a caller that needs two values must copy the first.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(&app.m_profileString, &second);
    EXPECT_STREQ("elsewhere", (const char*)first) << "the first reference shows the second result";
    EXPECT_STREQ("default", (const char*)app.GetProfileStringA("Main", "Missing", "default"));
    EXPECT_STREQ("", (const char*)app.GetProfileStringA("Nowhere", "Name", ""));

    EXPECT_EQ(-42, app.GetProfileIntA("Main", "Count", 7));
    EXPECT_EQ(7, app.GetProfileIntA("Main", "Missing", 7));
    // The other file has the section but no Count, so the default comes back and not the -42 of
    // the program's own file.
    EXPECT_EQ(7, app.GetProfileIntA("Main", "Count", 7, other.c_str()));

    // At most 255 characters come back.
    std::string longValue(300, 'v');
    EXPECT_NE(0, app.WriteProfileStringA("Main", "Long", longValue.c_str()));
    EXPECT_EQ(std::string(kRowLimit, 'v'), (const char*)app.GetProfileStringA("Main", "Long", ""));

    // Locals are destroyed in reverse order, so ownName goes before app. Clearing the pointer
    // keeps app from being left with the address of a freed buffer.
    app.m_profileName = nullptr;
    DeleteFileA(own.c_str());
    DeleteFileA(other.c_str());
}

// What the answering thread saw of the assertion box.
struct BoxSeen
{
    // The answer is input for the thread, the rest is its output. The output starts with values
    // opposite to those the tests expect, such as okButton true and a made-up owner, so a field
    // that was never filled in makes a check fail.
    int answer = IDIGNORE;
    bool found = false;
    std::string caption, text;
    bool abortButton = false, retryButton = false, ignoreButton = false, okButton = true;
    bool icon = false;
    HWND owner = (HWND)0xDEAD;
    std::string onScreen;
};

// Wants a visible window of this process with the dialog class and the expected caption. Returning
// FALSE ends the enumeration at the first match; without a match the handle behind lParam stays as
// it was.
BOOL CALLBACK FindAssertionBox(HWND hwnd, LPARAM lParam)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd) && ClassName(hwnd) == "#32770"
        && WindowText(hwnd) == "Assertion failed!") {
        *(HWND*)lParam = hwnd;
        return FALSE;
    }
    return TRUE;
}

// Collects class and title of each visible window of this process, for the failure message when
// the box was not found.
BOOL CALLBACK ListWindow(HWND hwnd, LPARAM lParam)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(hwnd))
        *(std::string*)lParam += ClassName(hwnd) + " \"" + WindowText(hwnd) + "\"; ";
    return TRUE;
}

// Runs on a second thread, because the message box holds the reporting thread until it is
// answered. It looks every 20 ms, up to 1000 times, so for about 20 seconds.
DWORD WINAPI AnswerAssertionBox(void* parameter)
{
    BoxSeen* seen = (BoxSeen*)parameter;
    HWND box = nullptr;
    for (int waited = 0; box == nullptr && waited < 20000; waited += 20) {
        EnumWindows(FindAssertionBox, (LPARAM)&box);
        if (box == nullptr)
            Sleep(20);
    }
    if (box == nullptr) {
        EnumWindows(ListWindow, (LPARAM)&seen->onScreen);
        return 0;
    }
    seen->found = true;
    seen->caption = WindowText(box);
    // The marker shows up in the comparison if the text could not be read from the box.
    char text[1024] = "Overwrite Me";
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    seen->text = text;
    seen->abortButton = GetDlgItem(box, IDABORT) != nullptr;
    seen->retryButton = GetDlgItem(box, IDRETRY) != nullptr;
    seen->ignoreButton = GetDlgItem(box, IDIGNORE) != nullptr;
    seen->okButton = GetDlgItem(box, IDOK) != nullptr;
    seen->icon = SendDlgItemMessageA(box, 0x0440, STM_GETICON, 0, 0) != 0;
    seen->owner = GetWindow(box, GW_OWNER);
    // Posts what a click on the button would send. Posting returns at once, so this thread doesn't
    // wait while the box closes.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(seen->answer, BN_CLICKED),
                 (LPARAM)GetDlgItem(box, seen->answer));
    return 0;
}

// Runs report() while a second thread reads and answers the box.
BoxSeen ReportAndAnswer(int answer, const std::function<void()>& report)
{
    BoxSeen seen;
    seen.answer = answer;
    // Must start before report(), which does not return until somebody answers the box. The thread
    // writes into the local object seen, so the wait of 30 seconds is chosen longer than the 20
    // seconds of searching.
    HANDLE thread = CreateThread(nullptr, 0, AnswerAssertionBox, &seen, 0, nullptr);
    report();
    WaitForSingleObject(thread, 30000);
    CloseHandle(thread);
    return seen;
}

// Empties the thread's message queue without dispatching anything and tells whether a quit message
// with exit code 0 was among them.
bool QuitPosted()
{
    MSG msg;
    bool quit = false;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT && msg.wParam == 0)
            quit = true;
    }
    return quit;
}

TEST(Assertion, ReportTextButtonsAndAnswers)
{
    const std::string longFile(300, 'f');
    struct Row
    {
        int line;
        const char* appName;
        std::string file;
        int lineNumber;
        int answer;
        std::string expect;
        bool quit;
    };
    // Only Abort asks the program to quit. In the last row "MyApp: File: " takes 13 characters, so
    // with a limit of 127 only 114 of the 300 letters fit and the line number is lost.
    const Row rows[] = {
        { __LINE__, nullptr, "test.cpp", 42, IDABORT,
          "<unknown application>: File: test.cpp, Line 42", true },
        { __LINE__, "MyApp", "x.cpp", 7, IDRETRY, "MyApp: File: x.cpp, Line 7", false },
        { __LINE__, "MyApp", "y.cpp", -3, IDIGNORE, "MyApp: File: y.cpp, Line -3", false },
        { __LINE__, "MyApp", longFile, 1, IDIGNORE,
          ("MyApp: File: " + longFile).substr(0, kShortTextLimit), false },
    };
    for (const Row& row : rows) {
        CWinApp app(row.appName);
        // Removes leftovers first, so that a quit message found after the report can only come
        // from this row.
        QuitPosted();
        BoxSeen seen = ReportAndAnswer(
            row.answer, [&] { VekAssertFailedLine(row.file.c_str(), row.lineNumber); });
        ASSERT_TRUE(seen.found) << "line " << row.line << "; on screen: " << seen.onScreen;
        EXPECT_EQ("Assertion failed!", seen.caption);
        EXPECT_EQ(row.expect, seen.text) << "line " << row.line;
        EXPECT_TRUE(seen.abortButton && seen.retryButton && seen.ignoreButton);
        EXPECT_FALSE(seen.okButton);
        EXPECT_TRUE(seen.icon);
        EXPECT_EQ(nullptr, seen.owner);
        EXPECT_EQ(row.quit, QuitPosted()) << "line " << row.line;
        // Reporting has a lasting effect on an application without a name: the placeholder is
        // stored in m_appName.
        if (row.appName == nullptr)
            EXPECT_STREQ("<unknown application>", app.m_appName);
        else
            EXPECT_STREQ(row.appName, app.m_appName);
    }
}

// Fails the next framework-sized allocation of the main thread.
DWORD g_mainThread;
// Zero means that no failure is armed.
size_t g_failSize;
void* g_realMalloc;

extern "C" void* __cdecl FailOnce(size_t size)
{
    // The thread check is needed because the answering thread builds strings at the same time and
    // could otherwise use up the failure. The size is cleared before returning, so the assertion
    // report that follows can allocate again.
    if (g_failSize != 0 && size == g_failSize && GetCurrentThreadId() == g_mainThread) {
        g_failSize = 0;
        return nullptr;
    }
    return ((void* (__cdecl*)(size_t))g_realMalloc)(size);
}

TEST(Assertion, FrameMenuWithoutMemoryReportsFramewndLine609)
{
    CWinApp app;
    CFrameWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 100, 100, "menu", IDR_MAIN));
    // The made-up value proves that the null seen later was returned by GetMenu.
    CMenu* menu = (CMenu*)0xDEAD;
    BoxSeen seen = ReportAndAnswer(IDIGNORE, [&] {
        g_mainThread = GetCurrentThreadId();
        g_failSize = sizeof(CMenu);
        ScopedHook hook((void**)&iat_malloc, (void*)FailOnce);
        g_realMalloc = hook.Original();
        menu = frame.GetMenu();
        // Disarms the failure in case no allocation of that size took place.
        g_failSize = 0;
    });
    ASSERT_TRUE(seen.found) << seen.onScreen;
    EXPECT_EQ("<unknown application>: File: ..\\framewnd, Line 609", seen.text);
    EXPECT_EQ(nullptr, menu);
    EXPECT_EQ(nullptr, frame.m_menu);
    // The failed attempt leaves nothing behind: the next call creates a wrapper for the window's
    // real menu. The test deletes that wrapper itself.
    CMenu* later = frame.GetMenu();
    ASSERT_NE(nullptr, later);
    EXPECT_EQ(::GetMenu(frame.m_hwnd), later->m_hmenu);
    delete later;
    DestroyWindow(frame.m_hwnd);
}

}  // namespace
