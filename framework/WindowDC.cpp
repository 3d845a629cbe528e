/*
 * Obtains a whole window's drawing context and records what releasing needs.
 */
#include "framework/WindowDC.h"
#include "framework/Wnd.h"

CWindowDC::CWindowDC(CWnd* window)
{
    m_hwnd = window->m_hwnd;
    m_hdc = ::GetWindowDC(m_hwnd);
}

CWindowDC::~CWindowDC() {}
