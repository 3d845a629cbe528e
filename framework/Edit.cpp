/*
 * Creates a platform edit control in the caller's style and keeps its handle, the one to which
 * LimitText then sends its message.
 */
#include "framework/Edit.h"
#include "framework/WinApp.h"

CEdit::CEdit() {}

CEdit::~CEdit() {}

void CEdit::Create(DWORD style, int x, int y, int width, int height, CWnd* parent, UINT id)
{
    m_parentHwnd = parent->m_hwnd;
    m_hwnd = ::CreateWindowExA(0, "EDIT", "", style, x, y, width, height, parent->m_hwnd,
                               (HMENU)(UINT_PTR)id, VekGetInstance(), nullptr);
}

LRESULT CEdit::LimitText(int count) { return ::SendMessageA(m_hwnd, EM_LIMITTEXT, count, 0); }
