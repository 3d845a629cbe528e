// Screenshot driver (not a test): runs the uninstaller with the given
// command line inside Wine's virtual desktop and stops at each of its three
// windows (the confirmation, the progress window, the closing message)
// until the script that takes the pictures says it has one.
//
// zaprem_screenshots SYNC_DIR COMMAND_LINE [refused]
// With "refused" the one stage is the message that refuses a changed log.
// For each stage it writes SYNC_DIR\<stage>.ready, holding the area to keep
// ("WxH+X+Y": the window with a margin), and waits for SYNC_DIR\<stage>.taken; at the end SYNC_DIR\done.txt holds "ok" or what
// went wrong.
#include "ZapremDriver.h"

#include "uninstaller/resource.h"

#include <stdio.h>

#include <string>

using namespace gd;
using namespace zt;

namespace {

std::string g_sync;

void Finish(const std::string& result)
{
    WriteFileBytes(g_sync + "\\done.txt", result);
}

// Tells the script the stage is on screen and waits until it is taken.
bool Stage(const std::string& name, HWND window)
{
    RECT r;
    if (!GetWindowRect(window, &r))
        return false;
    InflateRect(&r, 12, 12);
    RECT screen = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&r, &r, &screen);
    char area[64];
    snprintf(area, sizeof area, "%ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
    if (!WriteFileBytes(g_sync + "\\" + name + ".ready", area))
        return false;
    const std::string taken = g_sync + "\\" + name + ".taken";
    for (int i = 0; i < 600; ++i) {
        if (FileExists(taken))
            return true;
        Sleep(50);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && std::string(argv[3]) == "refused")) {
        fprintf(stderr, "usage: zaprem_screenshots SYNC_DIR COMMAND_LINE [refused]\n");
        return 2;
    }
    // The programs are DPI-aware: window places and screen pixels are read
    // as they are, not as a 96-DPI program would be shown them.
    SetProcessDPIAware();
    g_sync = argv[1];
    Process p;
    if (!p.Start(argv[2])) {
        Finish("cannot start " + std::string(argv[2]));
        return 1;
    }
    if (argc == 4) {
        MessageBoxInfo refusal;
        if (!WaitMessageBox(p, &refusal) || !Stage("4-refused", refusal.hwnd)) {
            Finish("no refusal");
            return 1;
        }
        if (!AnswerMessageBox(p, refusal, IDOK) || !p.WaitExit(nullptr)) {
            Finish("did not end");
            return 1;
        }
        Finish("ok");
        return 0;
    }
    MessageBoxInfo confirm;
    if (!WaitMessageBox(p, &confirm) || !Stage("1-confirm", confirm.hwnd)) {
        Finish("no confirmation");
        return 1;
    }
    if (!AnswerMessageBox(p, confirm, IDYES)) {
        Finish("confirmation not answered");
        return 1;
    }
    // The window is shown once the first line has set its texts.
    HWND progress = nullptr;
    bool shown = p.WaitFor([&]() {
        progress = FindProgress(p);
        return progress && IsShown(progress) && TextOf(Child(progress, IDC_PROGRESS_LINE1)) != "Text";
    }, "the progress window");
    if (!shown || !Stage("2-progress", progress)) {
        Finish("no progress window");
        return 1;
    }
    MessageBoxInfo closing;
    if (!WaitMessageBox(p, &closing, 60000) || !Stage("3-done", closing.hwnd)) {
        Finish("no closing message");
        return 1;
    }
    if (!AnswerMessageBox(p, closing, IDOK) || !p.WaitExit(nullptr)) {
        Finish("did not end");
        return 1;
    }
    Finish("ok");
    return 0;
}
