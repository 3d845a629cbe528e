// The driver's test program. Page 0 needs its box ticked before Next (else a
// warning box); Next on page 1 ends the program with the number typed into
// edit 221 as exit code; Cancel asks, and Yes ends it with exit code 7.
// Statics 300 and 301 show the command line and the current directory.
// With "--hang" on the command line, Next on page 1 never returns.
#include <windows.h>
#include <stdlib.h>
#include <string.h>

static HWND g_pages[2];
static int g_current;
static bool g_hang;

static void ShowPage(HWND frame, int index)
{
    ShowWindow(g_pages[g_current], SW_HIDE);
    g_current = index;
    SetWindowPos(g_pages[index], nullptr, 135, 5, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(g_pages[index], SW_SHOW);
    EnableWindow(GetDlgItem(frame, 101), index > 0);
}

static INT_PTR CALLBACK PageProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

static INT_PTR CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM)
{
    switch (msg) {
    case WM_INITDIALOG: {
        HINSTANCE inst = GetModuleHandleA(nullptr);
        for (int i = 0; i < 2; ++i)
            g_pages[i] = CreateDialogParamA(inst, MAKEINTRESOURCEA(1002 + i), hwnd, PageProc, 0);
        SetDlgItemTextA(hwnd, 300, GetCommandLineA());
        char dir[MAX_PATH] = "";
        GetCurrentDirectoryA(sizeof dir, dir);
        SetDlgItemTextA(hwnd, 301, dir);
        g_current = 0;
        ShowPage(hwnd, 0);
        return TRUE;
    }
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case 102:
            if (g_current == 0) {
                if (SendDlgItemMessageA(g_pages[0], 239, BM_GETCHECK, 0, 0) != BST_CHECKED)
                    MessageBoxA(hwnd, "Tick the box first.", "Check", MB_OK | MB_ICONWARNING);
                else
                    ShowPage(hwnd, 1);
            } else {
                if (g_hang)
                    for (;;)
                        Sleep(1000);
                char text[64] = "";
                GetDlgItemTextA(g_pages[1], 221, text, sizeof text);
                EndDialog(hwnd, atoi(text));
            }
            return TRUE;
        case 101:
            if (g_current > 0)
                ShowPage(hwnd, g_current - 1);
            return TRUE;
        case 2:
            if (MessageBoxA(hwnd, "Quit the test ?", "Driver Test", MB_YESNO | MB_ICONQUESTION) == IDYES)
                EndDialog(hwnd, 7);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int)
{
    g_hang = strstr(GetCommandLineA(), "--hang") != nullptr;
    return (int)DialogBoxParamA(inst, MAKEINTRESOURCEA(1001), nullptr, FrameProc, 0);
}
