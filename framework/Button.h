// CButton: wraps a button control (bound by m_hwnd only, not subclassed).
#pragma once

#include "framework/Wnd.h"

class CButton : public CWnd
{
public:
    CButton();
    virtual ~CButton();

    // Class "BUTTON"; parent must be given.
    void Create(DWORD style, const char* text, int x, int y, int width, int height, CWnd* parent,
                UINT id);
    LRESULT SetCheck(int state);            // BM_SETCHECK
    int GetCheck();                         // BM_GETCHECK
};
