// Greeter: the demo product's program. One window that greets the user by
// name (the command line, when given) and shows the time of day it was opened.
#include <windows.h>

#include <stdio.h>

namespace {

const char kClassName[] = "GreeterWindow";
// WinMain fills both texts before it creates the window; after that WindowProc only reads them
// while painting.
char g_greeting[256];
char g_subtitle[128];

// Top-to-bottom blend from a light sky blue to white.
void PaintBackground(HDC dc, const RECT& area)
{
    const int height = area.bottom - area.top;
    // Paints bands four pixels high, each in one colour. With a height of 260, the band at y = 128
    // has t = 125 and the colour (221, 237, 255). The last band may reach below the area, where
    // the window's clipping cuts it off.
    for (int y = 0; y < height; y += 4) {
        int t = height > 0 ? y * 255 / height : 0;
        HBRUSH brush = CreateSolidBrush(RGB(190 + t * 65 / 255, 220 + t * 35 / 255, 255));
        RECT band = {area.left, area.top + y, area.right, area.top + y + 4};
        FillRect(dc, &band, brush);
        // Each band has its own brush, so without this every repaint would use up more GDI
        // objects.
        DeleteObject(brush);
    }
}

void DrawCentred(HDC dc, RECT area, const char* text, int height, int weight)
{
    HFONT font = CreateFontA(height, 0, 0, 0, weight, 0, 0, 0, ANSI_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, "Tahoma");
    HGDIOBJ old = SelectObject(dc, font);
    DrawTextA(dc, text, -1, &area, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The font has to leave the context before it is deleted, since GDI objects must not be
    // deleted while selected.
    SelectObject(dc, old);
    DeleteObject(font);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming back.
        HDC dc = BeginPaint(window, &ps);
        RECT client;
        GetClientRect(window, &client);
        PaintBackground(dc, client);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(20, 50, 110));
        RECT top = client, bottom = client;
        // For a client height of 260 the greeting is centred in rows 0 to 140 and the subtitle in
        // rows 140 to 180.
        top.bottom = client.bottom / 2 + 10;
        bottom.top = top.bottom;
        bottom.bottom = bottom.top + 40;
        DrawCentred(dc, top, g_greeting, 36, FW_BOLD);
        SetTextColor(dc, RGB(70, 90, 120));
        DrawCentred(dc, bottom, g_subtitle, 18, FW_NORMAL);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SIZE:
        // Blend and text positions depend on the client size, so the whole window is redrawn, not
        // just the newly exposed part. FALSE skips erasing because the blend covers everything.
        InvalidateRect(window, 0, FALSE);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // Makes GetMessageA return 0, which ends the loop in WinMain.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show)
{
    const char* name = commandLine && *commandLine ? commandLine : "friend";
    snprintf(g_greeting, sizeof g_greeting, "Hello, %s!", name);
    SYSTEMTIME now;
    GetLocalTime(&now);
    // Hours 0 to 11 give morning, 12 to 17 afternoon and 18 to 23 evening.
    const char* part = now.wHour < 12 ? "morning" : now.wHour < 18 ? "afternoon" : "evening";
    snprintf(g_subtitle, sizeof g_subtitle, "Have a pleasant %s. (Esc closes this window.)", part);

    // The zeroed record leaves the class without a background brush, so PaintBackground alone
    // fills the window.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorA(0, (LPCSTR)IDC_ARROW);
    wc.hIcon = LoadIconA(0, (LPCSTR)IDI_APPLICATION);
    wc.lpszClassName = kClassName;
    if (!RegisterClassA(&wc))
        return 1;
    HWND window = CreateWindowA(kClassName, "Greeter", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 520, 300,
                                0, 0, instance, 0);
    if (!window)
        return 1;
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG msg;
    // Comparing with 0 also ends the loop on the error result -1, which a plain truth test would
    // take for a message.
    while (GetMessageA(&msg, 0, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
