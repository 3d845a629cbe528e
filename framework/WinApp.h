// CWinApp: the application object. A program defines exactly one global
// object of its own class derived from CWinApp; the framework's entry point
// (WinMain in WinMain.cpp, linked from vek_win) fills it and runs
// InitInstance, then Run and ExitInstance.
#pragma once

#include <windows.h>
#include "framework/Limits.h"
#include "framework/String.h"

class CWnd;

// Start-up reads the module path into kModulePathSize bytes, so m_exeName
// holds at most kShortTextLimit characters of it.

class CWinApp
{
public:
    explicit CWinApp(const char* appName = nullptr);
    virtual ~CWinApp();

// Overridables
    // Default: creates and shows a main frame window (framewnd.cpp); returns 1.
    virtual int InitInstance();
    // Default: the message loop, until the quit message.
    virtual void Run();
    // Default: deletes m_mainWindow (the pointer is left as it was);
    // framewnd.cpp, beside InitInstance.
    virtual void ExitInstance();

// Private-profile (".ini") functions; a null file means m_profileName.
    // At most 255 characters, into m_profileString, which the next call reuses.
    CString& GetProfileStringA(const char* section, const char* key, const char* defaultText,
                               const char* file = nullptr);
    int GetProfileIntA(const char* section, const char* key, int defaultValue,
                       const char* file = nullptr);
    int WriteProfileInt(const char* section, const char* key, int value, const char* file = nullptr);
    int WriteProfileStringA(const char* section, const char* key, const char* text,
                            const char* file = nullptr);

    int m_showCommand;          // show state from the entry point; 5 until start-up
    HINSTANCE m_instance;       // module of resources and window classes
    const char* m_appName;      // used by the assertion report
    char* m_exeName;            // module path without ".exe"
    char* m_profileName;        // m_exeName + ".ini"
    char* m_commandLine;        // as the platform gives it, without the program name
    CWnd* m_mainWindow;         // set only by the default InitInstance
    MSG m_message;              // the message loop's current message
    CString m_spareString;      // kept for layout; the framework does not use it
    CString m_profileString;    // result of the last GetProfileStringA
    // What start-up returns to the platform as the program's exit code; 0
    // unless the program sets another (the stub's unattended mode does).
    int m_exitCode;
};

// The application object (the last CWinApp constructed).
CWinApp* VekGetWinApp();
CWinApp* VekGetApp();
CWinApp* AfxGetApp();

// The module the framework loads resources from and registers classes for:
// the application's m_instance, or the program's own module before start-up.
HINSTANCE VekGetInstance();

// The first thing WinMain does: DLLs are searched for in the system directory
// only (SetDefaultDllDirectories), or, where Windows lacks that, at least not
// in the current directory (SetDllDirectoryA("")). Both are resolved at run
// time.
void VekRestrictDllSearch();

// The start-up routine behind WinMain: common controls, open-file limit,
// paths from modulePath (null: the module's own path, GetModuleFileNameA),
// then InitInstance and, only when it returned 1, Run and ExitInstance.
// Returns the application's m_exitCode afterwards (0 unless the program set
// another), and 0, doing nothing, for a null app. The path texts it made are
// freed before it returns and their members set back to null.
int VekStartup(CWinApp* app, HINSTANCE instance, const char* modulePath, char* commandLine,
               int showCommand);

// Assertion report: "<app>: File: <file>, Line <line>" in an Abort/Retry/
// Ignore box; Abort (or a box that cannot be shown) posts the quit message.
void VekAssertFailedLine(const char* file, int line);
