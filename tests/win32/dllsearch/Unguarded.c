/* The control case of the planting test: a program that loads comctl32 by
 * name, as the framework does, but without first restricting where DLLs are
 * searched, then shows a window with a button and lets it paint. A file
 * planted beside it as comctl32.dll or uxtheme.dll is loaded, which shows that
 * the planting itself works, so that its absence for the real programs means
 * something. */
#include <windows.h>

typedef void(WINAPI* InitCommonControlsProc)(void);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
{
    (void)previous; (void)commandLine; (void)show;
    HMODULE comctl = LoadLibraryA("comctl32.dll");
    if (comctl != NULL) {
        InitCommonControlsProc init = (InitCommonControlsProc)GetProcAddress(comctl, "InitCommonControls");
        if (init != NULL)
            init();
    }
    HWND window = CreateWindowA("BUTTON", "Unguarded", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                                NULL, NULL, instance, NULL);
    if (window == NULL)
        return 1;
    CreateWindowA("BUTTON", "Press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 80, 24, window, NULL,
                  instance, NULL);
    UpdateWindow(window);
    /* A short while of messages, so that whatever a first paint loads is loaded. */
    const DWORD until = GetTickCount() + 500;
    MSG msg;
    while ((LONG)(until - GetTickCount()) > 0) {
        while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
    DestroyWindow(window);
    return 0;
}
