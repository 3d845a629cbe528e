/*
 * Ties one BeginPaint and EndPaint pair to the object's lifetime; m_paint must survive unchanged
 * in between.
 */
#include "framework/PaintDC.h"
#include "framework/Wnd.h"

CPaintDC::CPaintDC(CWnd* window)
{
    m_hwnd = window->m_hwnd;
    m_hdc = ::BeginPaint(m_hwnd, &m_paint);
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hwnd, &m_paint);
    m_hdc = nullptr;
    m_hwnd = nullptr;
}
