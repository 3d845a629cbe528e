// CTabCtrl: wraps a tab control (bound by m_hwnd only, not subclassed).
// Windows placed in it with CWnd::MoveWindow land in its page area, 4 pixels
// right and 24 down; GetClientRect gives that area's size.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include "framework/Wnd.h"

class CTabCtrl : public CWnd
{
public:
    CTabCtrl();
    virtual ~CTabCtrl();

    // The window rectangle with right reduced by 10 and bottom by 30.
    virtual void GetClientRect(CRect& rect);

    // Class "SysTabControl32", child, visible, clip-siblings, font "Helv" 6.
    // 1 when created.
    int Create(DWORD style, int x, int y, int width, int height, CWnd* parent, UINT id);
    int InsertItem(int index, TCITEMA* item, int unused);   // 1, or 0 when the control refuses
    int SetItem(int index, TCITEMA* item);                  // 1 when set
    int GetCurSel();
    int GetItemCount();
    int SetCurSel(int index);                               // the previous selection
};
