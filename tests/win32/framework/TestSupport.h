// Helpers of the framework tests: import-table hooks that count platform
// calls made by the framework, class identity without RTTI, bounded message
// pumping.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/Vek.h"
#include "tests/win32/common/ImportHook.h"

VEK_IMPORT_SLOT(EndPaint, 8)
VEK_IMPORT_SLOT(ReleaseDC, 8)
VEK_IMPORT_SLOT(DeleteDC, 4)

// What the framework handed back of device contexts while a DcCallCounter
// lived: EndPaint, ReleaseDC and DeleteDC, in order.
struct DcCalls
{
    std::vector<HWND> endPaint;
    std::vector<std::pair<HWND, HDC>> released;
    std::vector<HDC> deleted;
};
inline DcCalls g_dcCalls;
inline void* g_realEndPaint;
inline void* g_realReleaseDC;
inline void* g_realDeleteDC;

inline BOOL WINAPI CountEndPaint(HWND hwnd, const PAINTSTRUCT* paint)
{
    g_dcCalls.endPaint.push_back(hwnd);
    return ((BOOL(WINAPI*)(HWND, const PAINTSTRUCT*))g_realEndPaint)(hwnd, paint);
}

inline int WINAPI CountReleaseDC(HWND hwnd, HDC hdc)
{
    g_dcCalls.released.push_back({hwnd, hdc});
    return ((int(WINAPI*)(HWND, HDC))g_realReleaseDC)(hwnd, hdc);
}

inline BOOL WINAPI CountDeleteDC(HDC hdc)
{
    g_dcCalls.deleted.push_back(hdc);
    return ((BOOL(WINAPI*)(HDC))g_realDeleteDC)(hdc);
}

// Counts EndPaint, ReleaseDC and DeleteDC in g_dcCalls (emptied first) for its
// lifetime.
class DcCallCounter
{
public:
    DcCallCounter()
        : m_end((void**)&iat_EndPaint, (void*)CountEndPaint),
          m_release((void**)&iat_ReleaseDC, (void*)CountReleaseDC),
          m_delete((void**)&iat_DeleteDC, (void*)CountDeleteDC)
    {
        g_dcCalls = DcCalls();
        g_realEndPaint = m_end.Original();
        g_realReleaseDC = m_release.Original();
        g_realDeleteDC = m_delete.Original();
    }

private:
    ScopedHook m_end, m_release, m_delete;
};

// 1 when both objects have the same most-derived class (same virtual table).
inline bool SameClass(const void* a, const void* b)
{
    return a != nullptr && b != nullptr && *(void* const*)a == *(void* const*)b;
}

// Handles the messages already queued for this thread (no waiting).
inline void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

inline std::string ClassName(HWND hwnd)
{
    char name[128] = "Overwrite Me";
    if (!GetClassNameA(hwnd, name, sizeof name))
        return "<none>";
    return name;
}

inline std::string WindowText(HWND hwnd)
{
    char text[512] = "Overwrite Me";
    GetWindowTextA(hwnd, text, sizeof text);
    return text;
}

// A window's rectangle in the client coordinates of its parent.
inline RECT RectInParent(HWND hwnd)
{
    RECT r = {-1, -1, -1, -1};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), (POINT*)&r, 2);
    return r;
}

// Creates a plain top-level parent window for controls (class "STATIC" is
// enough: controls only need a parent).
inline HWND MakeParent(int width = 300, int height = 200)
{
    return CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, width, height,
                           nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
}
