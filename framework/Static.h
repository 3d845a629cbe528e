// CStatic: wraps a static control (bound by m_hwnd only, not subclassed).
#pragma once

#include "framework/Wnd.h"

class CStatic : public CWnd
{
public:
    CStatic();
    virtual ~CStatic();

    // Class "STATIC"; parent must be given.
    void Create(DWORD style, const char* text, int x, int y, int width, int height, CWnd* parent,
                UINT id);
    // At the rectangle, both of whose edges lie inside the control. 1 when created.
    int Create(const char* text, DWORD style, CRect& rect, CWnd* parent, UINT id);
};
