// CEdit: wraps an edit control (bound by m_hwnd only, not subclassed).
#pragma once

#include "framework/Wnd.h"

class CEdit : public CWnd
{
public:
    CEdit();
    virtual ~CEdit();

    // Class "EDIT", empty text; parent must be given.
    void Create(DWORD style, int x, int y, int width, int height, CWnd* parent, UINT id);
    LRESULT LimitText(int count);           // EM_LIMITTEXT
    // Replaces the whole text with the clipboard's text (not at the caret).
    void Paste();
    void Clear() {}
    void Cut() {}
    void Copy() {}
    void Undo() {}
    int SetTabStop(int) { return 0; }
};
