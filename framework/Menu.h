// CMenu: wraps a menu handle; destruction leaves the menu alone.
#pragma once

#include <windows.h>
#include "framework/Object.h"

class CMenu : public CObject
{
public:
    CMenu();
    virtual ~CMenu();

    int Attach(HMENU menu);                         // 1
    // Inline, so that a program imports the menu calls only when it uses them.
    UINT EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hmenu, item, flags); }  // previous state
    DWORD CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hmenu, item, flags); }   // previous state

    HMENU m_hmenu;
};
