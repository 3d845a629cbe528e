// stub_screenshots OUTDIR SETUP_EXE PRODUCT PASSWORD_DIR DAMAGED_DIR
//
// Drives the installer through everything a user can see and saves each
// sight as OUTDIR\<name>.bmp (scripts/screenshots turns them into PNGs):
//   SETUP_EXE     a self-extracting installer with readme and licence; it is
//                 installed once, then once more with two targets blocked
//   PRODUCT       its product name (the destination is Program Files\PRODUCT)
//   PASSWORD_DIR  a directory holding stub.exe and a password package (install.1)
//   DAMAGED_DIR   a directory holding stub.exe and a damaged install.1
// Writes OUTDIR\done.txt ("ok" or the first failure) when it ends.
#include "GuiDriver.h"

#include "stub/resource.h"

#include <stdio.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

std::string g_out;
std::string g_failure;

bool Fail(const std::string& why)
{
    if (g_failure.empty())
        g_failure = why;
    fprintf(stderr, "stub_screenshots: %s\n", why.c_str());
    return false;
}

// The screen area of every visible top-level window of the process, with a
// margin, clipped to the screen.
RECT AreaOf(const Process& p)
{
    RECT area = { 0, 0, 0, 0 };
    for (HWND w : p.TopWindows(true)) {
        RECT r;
        GetWindowRect(w, &r);
        UnionRect(&area, &area, &r);
    }
    InflateRect(&area, 12, 12);
    RECT screen = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    IntersectRect(&area, &area, &screen);
    return area;
}

// Saves what the screen shows in the area as a 24-bit bitmap file. Unless
// told not to (the installer handles no messages while it installs), waits
// first until the windows have handled what was sent to them.
bool Shoot(const Process& p, const std::string& name, bool settle = true)
{
    if (settle)
        for (HWND w : p.TopWindows(true))
            Sync(w);
    RECT area = AreaOf(p);
    const int width = area.right - area.left, height = area.bottom - area.top;
    if (width <= 0 || height <= 0)
        return Fail(name + ": nothing on screen");
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;       // bottom-up, as a .bmp file stores it
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    GdiFlush();

    const DWORD stride = ((DWORD)width * 3 + 3) & ~3u;
    BITMAPFILEHEADER file = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + stride * height;
    std::string bytes((const char*)&file, sizeof file);
    bytes.append((const char*)&info.bmiHeader, sizeof info.bmiHeader);
    bytes.append((const char*)bits, stride * height);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    if (!WriteFileBytes(g_out + "\\" + name + ".bmp", bytes))
        return Fail(name + ": cannot write the picture");
    printf("shot %s (%dx%d)\n", name.c_str(), width, height);
    return true;
}

bool Page(const Process& p, int page, const std::string& shot)
{
    if (!WaitPage(p, page))
        return Fail(std::string("no ") + PageName(page) + " page");
    return shot.empty() || Shoot(p, shot);
}

bool Press(const Process& p, int id)
{
    return Click(FindWizard(p), id) || Fail("cannot press " + std::to_string(id));
}

// Waits for a message box, takes its picture and answers it.
bool Box(Process& p, const std::string& shot, int answer)
{
    MessageBoxInfo box;
    if (!WaitMessageBox(p, &box))
        return Fail("no message box for " + shot);
    if (!shot.empty() && !Shoot(p, shot))
        return false;
    return AnswerMessageBox(p, box, answer) || Fail("cannot answer the box of " + shot);
}

// The progress window, told by its caption. GetWindowTextA reads a foreign
// window's caption without sending it a message, which the busy installer
// would not answer.
HWND ProgressWindow(const Process& p)
{
    for (HWND w : p.TopWindows(true)) {
        char caption[32] = "";
        GetWindowTextA(w, caption, sizeof caption);
        if (ClassOf(w) == "#32770" && std::string(caption) == "Installing")
            return w;
    }
    return nullptr;
}

bool Ended(Process& p)
{
    DWORD code = 1;
    return (p.WaitExit(&code) && code == 0) || Fail("the installer did not end with 0");
}

// A whole installation through every page of the self-extracting installer,
// with the licence refused once and Cancel answered No once on the way.
bool Install(const std::string& setup)
{
    Process p;
    if (!p.Start(Quote(setup)))
        return Fail("cannot start " + setup);
    if (!Page(p, kWelcome, "stub-1-welcome") || !Press(p, kIdNext) ||
        !Page(p, kReadme, "stub-3-readme") || !Press(p, kIdNext) ||
        !Page(p, kLicense, "stub-4-licence") || !Press(p, kIdNext) ||
        !Box(p, "stub-4-licence-refused", IDOK))
        return false;
    if (!SetCheck(VisiblePage(FindWizard(p)), IDC_ACCEPT_LICENSE, true) || !Press(p, kIdNext) ||
        !Page(p, kDestination, "stub-5-destination"))
        return false;
    // A destination a shell took the backslash out of is refused by name.
    HWND destinationPage = VisiblePage(FindWizard(p));
    const std::string offered = GetText(destinationPage, IDC_DESTINATION);
    if (!SetText(destinationPage, IDC_DESTINATION, "C:Program Files") || !Press(p, kIdNext) ||
        !Box(p, "stub-5-destination-refused", IDOK) || !Page(p, kDestination, "") ||
        !SetText(destinationPage, IDC_DESTINATION, offered) || !Press(p, kIdNext) ||
        !Page(p, kReady, "stub-6-ready") || !Press(p, kIdCancel) ||
        !Box(p, "stub-cancel-question", IDNO) || !Page(p, kReady, "") || !Press(p, kIdNext))
        return false;
    // The run does not wait for anyone: catch its window while it is there.
    HWND progress = nullptr;
    for (int i = 0; i < 20000 && !progress && !FindMessageBox(p); i++) {
        progress = ProgressWindow(p);
        if (!progress)
            Sleep(1);
    }
    if (!progress)
        return Fail("the progress window did not show");
    // Take it once a file is being copied: its path is on the second line.
    HWND secondLine = GetDlgItem(progress, IDC_PROGRESS_LINE2);
    bool copying = false;
    for (int i = 0; i < 5000 && !copying && IsWindowVisible(progress); i++) {
        char text[300] = "";
        GetWindowTextA(secondLine, text, sizeof text);
        copying = text[0] != 0 && std::string(text) != "Text";
        if (!copying)
            Sleep(1);
    }
    if (!copying)
        return Fail("the progress window showed no file being copied");
    // Wine puts what a program drew on the screen some 50 ms later, when the
    // program next releases a drawing context.
    Sleep(120);
    if (!Shoot(p, "stub-7-progress", false))
        return false;
    if (!IsWindowVisible(progress))
        return Fail("the installation ended before its progress could be taken");
    return Page(p, kCompleted, "stub-8-completed") && Press(p, kIdNext) && Ended(p);
}

// The same installer again, with two of its targets turned into directories:
// the warning names them before the completed page.
bool InstallBlocked(const std::string& setup, const std::string& destination)
{
    const std::string blocked[] = { destination + "\\README.TXT", destination + "\\LICENCE.TXT" };
    for (const std::string& path : blocked)
        if (!RemoveTree(path) || !MakeDirs(path))
            return Fail("cannot block " + path);
    Process p;
    if (!p.Start(Quote(setup)))
        return Fail("cannot start " + setup);
    if (!Page(p, kWelcome, "") || !Press(p, kIdNext) || !Page(p, kReadme, "") || !Press(p, kIdNext) ||
        !Page(p, kLicense, "") || !SetCheck(VisiblePage(FindWizard(p)), IDC_ACCEPT_LICENSE, true) || !Press(p, kIdNext) ||
        !Page(p, kDestination, "") || !Press(p, kIdNext) || !Page(p, kReady, "") || !Press(p, kIdNext))
        return false;
    if (!Box(p, "stub-failures-warning", IDOK))
        return false;
    return Page(p, kCompleted, "") && Press(p, kIdNext) && Ended(p);
}

// The same installer again while its program is held open without sharing:
// the files-in-use window before the commit, left with Cancel.
bool InstallHeld(const std::string& setup, const std::string& destination)
{
    const std::string program = destination + "\\greeter.exe";
    HANDLE held = CreateFileA(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return Fail("cannot hold " + program);
    Process p;
    bool ok = p.Start(Quote(setup)) || Fail("cannot start " + setup);
    ok = ok && Page(p, kWelcome, "") && Press(p, kIdNext) && Page(p, kReadme, "") && Press(p, kIdNext) &&
         Page(p, kLicense, "") && SetCheck(VisiblePage(FindWizard(p)), IDC_ACCEPT_LICENSE, true) &&
         Press(p, kIdNext) && Page(p, kDestination, "") && Press(p, kIdNext) && Page(p, kReady, "") &&
         Press(p, kIdNext);
    HWND window = nullptr;
    ok = ok && (p.WaitFor(
                    [&]() {
                        for (HWND w : p.TopWindows())
                            if (Child(w, IDC_IN_USE_NAMES) && Sync(w))
                                window = w;
                        return window != nullptr;
                    },
                    "the files-in-use window") ||
                Fail("no files-in-use window"));
    ok = ok && Shoot(p, "stub-files-in-use") && (Click(window, IDCANCEL) || Fail("cannot press Cancel"));
    DWORD code = 0;
    ok = ok && (p.WaitExit(&code) || Fail("the installer did not end"));
    CloseHandle(held);
    return ok;
}

bool Password(const std::string& dir)
{
    Process p;
    if (!p.Start(Quote(dir + "\\stub.exe"), dir))
        return Fail("cannot start the password installer");
    if (!Page(p, kWelcome, "") || !Press(p, kIdNext) || !Page(p, kPassword, ""))
        return false;
    if (!SetText(VisiblePage(FindWizard(p)), IDC_PASSWORD, "not it"))
        return Fail("cannot type the password");
    if (!Shoot(p, "stub-2-password") || !Press(p, kIdNext) || !Box(p, "stub-2-password-wrong", IDOK))
        return false;
    return Press(p, kIdCancel) && Box(p, "", IDYES) && Ended(p);
}

bool Damaged(const std::string& dir)
{
    Process p;
    if (!p.Start(Quote(dir + "\\stub.exe"), dir))
        return Fail("cannot start the damaged installer");
    return Box(p, "stub-damaged-package", IDOK) && Ended(p);
}

std::string DestinationOf(const std::string& product)
{
    std::string programFiles;
    ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                  &programFiles);
    return programFiles + "\\" + product;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        fprintf(stderr, "usage: stub_screenshots OUTDIR SETUP_EXE PRODUCT PASSWORD_DIR DAMAGED_DIR\n");
        return 2;
    }
    // The programs are DPI-aware: window places and screen pixels are read
    // as they are, not as a 96-DPI program would be shown them.
    SetProcessDPIAware();
    g_out = argv[1];
    const std::string setup = argv[2], product = argv[3];
    bool ok = Install(setup) && InstallBlocked(setup, DestinationOf(product)) &&
              InstallHeld(setup, DestinationOf(product)) && Password(argv[4]) && Damaged(argv[5]);
    WriteFileBytes(g_out + "\\done.txt", ok ? "ok\n" : g_failure + "\n");
    return ok ? 0 : 1;
}
