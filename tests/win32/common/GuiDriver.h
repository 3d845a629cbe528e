// GUI driver for Win32 tests: starts a program, finds its windows, reads and
// drives them from another process, and reads back what a program left on the
// machine (files, registry values, shell links).
//
// Every wait is a bounded poll. When a wait runs out, the driver prints every
// window of the process (class, id, text, state) to stderr, so that the
// failure explains itself.
#pragma once

#include <windows.h>
#include <stdint.h>

#include "tests/common/FileBytes.h"
#include "tests/common/ScratchDir.h"

#include <functional>
#include <string>
#include <vector>

namespace gd {

// Bound of every wait unless a caller gives its own.
const int kWaitMs = 20000;

// Control ids of the installer's wizard, taken from stub/resource.h (which
// is not included here: the uninstaller's resource.h uses the same names).
// Tests that read the pages' controls include stub/resource.h themselves.
extern const int kIdBack;
extern const int kIdNext;
extern const int kIdCancel;
extern const int kIdPageTitle;
const int kIdMessageText = 0xFFFF;   // static text of a message box

// Window helpers (work on windows of other processes)
std::string ClassOf(HWND hwnd);
int IdOf(HWND hwnd);
// The window's text through WM_GETTEXT (bounded send); falls back to the
// text the window manager holds when the owner does not answer.
std::string TextOf(HWND hwnd);
bool IsShown(HWND hwnd);             // IsWindowVisible
bool IsEnabledWnd(HWND hwnd);
// Direct child with this id, or null.
HWND Child(HWND parent, int id);
// Every direct child window.
std::vector<HWND> Children(HWND parent);
// Waits until the owner thread has handled every message sent before (a
// bounded WM_NULL round trip). Returns false when it did not answer.
bool Sync(HWND hwnd, int timeoutMs = 5000);

// Control operations on a dialog. Each fails (returns false, prints why)
// when the control is missing; Click also fails on a hidden or disabled
// control, as a user could not press it.
std::string GetText(HWND dialog, int id);
bool IsControlEnabled(HWND dialog, int id);
bool IsControlVisible(HWND dialog, int id);
bool Click(HWND dialog, int id);
bool SetCheck(HWND dialog, int id, bool checked);
int GetCheck(HWND dialog, int id);   // BST_* or -1
bool SetText(HWND dialog, int id, const std::string& text);

// A running program.
class Process
{
public:
    Process() = default;
    ~Process();                      // kills the program if it still runs
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // Starts it with exactly this command line (CreateProcessA, no
    // application name) in currentDir (empty: the caller's).
    bool Start(const std::string& commandLine, const std::string& currentDir = "");
    DWORD Id() const { return m_pid; }
    bool Running() const;

    // Top-level windows of the process (visible ones only, or all).
    std::vector<HWND> TopWindows(bool visibleOnly = true) const;
    // Every window of the process, one per line: class, id, text, state.
    std::string Describe() const;
    void PrintScreen(const std::string& why) const;

    // Waits for pred with a bounded poll; on time-out prints "why" and the
    // screen and returns false.
    bool WaitFor(const std::function<bool()>& pred, const std::string& why,
                 int timeoutMs = kWaitMs) const;

    // Waits for the end of the program. On time-out prints the screen,
    // kills it and returns false. exitCode may be null.
    bool WaitExit(DWORD* exitCode, int timeoutMs = kWaitMs);
    void Kill();

private:
    HANDLE m_process = nullptr;
    DWORD m_pid = 0;
    DWORD m_exitCode = 0;
    bool m_exited = false;
};

// Under Xvfb there is no window manager, and Wine waits up to 2 s for one
// whenever a top-level window of a managed program is hidden (a message box
// closing, the wizard hidden for the installation). This marks the program
// (by its file name, for example "stub.exe") as unmanaged in the prefix's
// Wine settings, which only changes how its windows reach X. Call it before
// starting the program.
bool SkipWindowManagerWaits(const std::string& exeName);

// ---- The installer wizard ----

// Page indexes (the order of the wizard's pages).
enum Page
{
    kWelcome = 0, kPassword = 1, kReadme = 2, kLicense = 3,
    kDestination = 4, kReady = 5, kCompleted = 6, kNoPage = -1
};
const char* PageName(int page);

// The visible top-level dialog of the process with a Next button, or null.
HWND FindWizard(const Process& p);
// The visible page (child dialog) of the wizard, or null.
HWND VisiblePage(HWND wizard);
// Page index from the page's title (control 202), else from its controls.
int PageIndex(HWND page);

// Snapshot of the wizard for assertions.
struct WizardState
{
    HWND wizard = nullptr;
    HWND page = nullptr;
    int index = kNoPage;
    std::string caption;
    std::string nextText;
    bool backEnabled = false;
    bool nextEnabled = false;
    bool cancelEnabled = false;
};

// Waits until the wizard is shown and usable (no modal box over it) with
// page `index` visible; fills *state when given.
bool WaitPage(const Process& p, int index, WizardState* state = nullptr, int timeoutMs = kWaitMs);
// Reads the current state (wizard may be missing: index kNoPage).
WizardState ReadWizard(const Process& p);

// ---- Message boxes ----
struct MessageBoxInfo
{
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;
    std::vector<int> buttons;        // ids of its visible push buttons
};

// A visible message box of the process (a dialog with the 0xFFFF static).
HWND FindMessageBox(const Process& p);
bool WaitMessageBox(const Process& p, MessageBoxInfo* info, int timeoutMs = kWaitMs);
// Presses the button (IDOK, IDYES, IDNO, ...) and waits until the box is gone.
bool AnswerMessageBox(const Process& p, const MessageBoxInfo& box, int buttonId);

// ---- What a program leaves ----

// Registry. root: HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER.
bool RegKeyExists(HKEY root, const std::string& key);
bool ReadRegString(HKEY root, const std::string& key, const std::string& value,
                   std::string* out, DWORD* type = nullptr, DWORD* size = nullptr);
bool DeleteRegTree(HKEY root, const std::string& key);
std::vector<std::string> RegValueNames(HKEY root, const std::string& key);

// Shell link read through IShellLinkA.
struct ShortcutInfo
{
    std::string target;
    std::string arguments;
    std::string description;
    std::string workDir;
    std::string iconPath;
    int iconIndex = -1;
};
bool ReadShortcut(const std::string& lnkPath, ShortcutInfo* info);
// Makes one (used by the driver's own tests).
bool WriteShortcut(const std::string& lnkPath, const ShortcutInfo& info);

// Files
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
using testfile::FileBytes;
using testfile::ReadFileBytes;
using testfile::WriteFileBytes;
// Last-write time as local MS-DOS date and time.
bool GetFileDosTime(const std::string& path, WORD* date, WORD* time);
bool SetFileDosTime(const std::string& path, WORD date, WORD time);
WORD DosDate(int year, int month, int day);
WORD DosTime(int hour, int minute, int second);
std::string FormatDosStamp(WORD date, WORD time);
// Removes a file or a directory tree; true when nothing is left.
using testscratch::RemoveTree;
// Names in a directory (no "." and "..").
std::vector<std::string> ListDir(const std::string& dir);
bool MakeDirs(const std::string& dir);

// Places
std::string WindowsDir();
std::string ProgramsFolder();        // HKCU ...\Explorer\Shell Folders "Programs"
std::string ProgramFilesDir();       // HKLM ...\CurrentVersion "ProgramFilesDir"
std::string CommonProgramsFolder();  // every user's Programs folder (CSIDL_COMMON_PROGRAMS)
std::string UserProgramFilesDir();   // %LOCALAPPDATA%\Programs
std::string TempDir();               // no trailing backslash
// A Unix path as Wine sees it (Z: drive).
std::string WinePath(const std::string& unixPath);
std::string Quote(const std::string& s);

// What the screen shows in a rectangle of a window's client area, row by row
// from the top, each pixel 0x00RRGGBB.
std::vector<uint32_t> GrabClientArea(HWND window, const RECT& area);

}  // namespace gd
