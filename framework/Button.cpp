/*
 * Creates a button control and handles its check state through window messages.
 */
#include "framework/Button.h"
#include "framework/WinApp.h"

CButton::CButton() {}

CButton::~CButton() {}

void CButton::Create(DWORD style, const char* text, int x, int y, int width, int height,
                     CWnd* parent, UINT id)
{
    // The parent's handle is read now, so its window must already exist. m_hwnd is null if
    // creation fails.
    m_parentHwnd = parent->m_hwnd;
    m_hwnd = ::CreateWindowExA(0, "BUTTON", text, style, x, y, width, height, parent->m_hwnd,
                               (HMENU)(UINT_PTR)id, VekGetInstance(), nullptr);
}

LRESULT CButton::SetCheck(int state) { return ::SendMessageA(m_hwnd, BM_SETCHECK, state, 0); }

int CButton::GetCheck() { return (int)::SendMessageA(m_hwnd, BM_GETCHECK, 0, 0); }
