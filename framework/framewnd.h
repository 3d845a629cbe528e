// CFrameWnd: a top-level frame window, with an optional tool bar kept along
// its top edge and status bar along its bottom edge (set by a derived frame).
// The frame's layout, VekLayOutFrame (declared with CWnd, which calls it on
// WM_SIZE), is defined in framewnd.cpp: each bar as wide as the client area,
// the tool bar at its top, the status bar at its bottom.
#pragma once

#include "framework/Wnd.h"

class CMenu;

class CFrameWnd : public CWnd
{
public:
    CFrameWnd();
    virtual ~CFrameWnd();

    using CWnd::Create;

// CWnd overrides
    virtual int PreCreateWindow();
    virtual int MoveWindow(int x, int y, int width, int height);
    virtual void GetWindowRect(CRect& rect);
    // The client rectangle less the bars.
    virtual void GetClientRect(CRect& rect);
    virtual int ShowWindow(int showCommand);
    virtual void SetWindowTextA(const char* text);
    // The frame's menu, wrapped on first use and kept (never deleted).
    virtual CMenu* GetMenu();

// Creation (slots after CWnd's)
    // Class "VEK_WINDOW", overlapped window; icon and menu by resourceId.
    // A null title means "VEK Default Window". 1 when created.
    virtual int Create(int x, int y, int width, int height, const char* title, UINT resourceId);
    // Always top-level: parent and param are not used. A null class means
    // "VEK_WINDOW"; the menu, when named, is loaded by the number its text
    // spells; the icon is resource 1.
    virtual int Create(const char* className, const char* title, DWORD style, int x, int y,
                       int width, int height, CWnd* parent, const char* menuName,
                       DWORD exStyle, void* param);

// Status bar text
    void SetMessageText(const char* text);
    void SetMessageText(UINT stringId);     // at most 255 characters; empty when missing

    HWND m_frameHwnd;
    CMenu* m_menu;
    CWnd* m_statusBar;
    CWnd* m_toolBar;
};
