/*
 * Creates a STATIC window with the given parent and keeps its handle. The rectangle form delegates
 * to the coordinate form and reads success from m_hwnd, which is null after a failed creation.
 */
#include "framework/Static.h"
#include "framework/WinApp.h"

CStatic::CStatic() {}

CStatic::~CStatic() {}

void CStatic::Create(DWORD style, const char* text, int x, int y, int width, int height,
                     CWnd* parent, UINT id)
{
    m_parentHwnd = parent->m_hwnd;
    m_hwnd = ::CreateWindowExA(0, "STATIC", text, style, x, y, width, height, parent->m_hwnd,
                               (HMENU)(UINT_PTR)id, VekGetInstance(), nullptr);
}

int CStatic::Create(const char* text, DWORD style, CRect& rect, CWnd* parent, UINT id)
{
    Create(style, text, rect.left, rect.top, rect.Width(), rect.Height(), parent, id);
    return m_hwnd != nullptr;
}
