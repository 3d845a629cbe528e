// Helpers of the framework tests: import-table hooks that count platform
// calls made by the framework, class identity without RTTI, bounded message
// pumping.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "framework/Vek.h"

// The import slot of a platform function in this program (the framework is
// linked statically, so its calls go through the same slot).
#define VEK_IMPORT_SLOT(name, argBytes) \
    extern "C" void* iat_##name __asm__("__imp__" #name "@" #argBytes);

// Replaces an import slot for the life of the object.
class ScopedHook
{
public:
    ScopedHook(void** slot, void* replacement) : m_slot(slot), m_saved(*slot)
    {
        Write(replacement);
    }
    ~ScopedHook() { Write(m_saved); }
    void* Original() const { return m_saved; }

private:
    void Write(void* value)
    {
        DWORD old;
        VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &old);
        *m_slot = value;
        VirtualProtect(m_slot, sizeof(void*), old, &old);
    }
    void** m_slot;
    void* m_saved;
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
