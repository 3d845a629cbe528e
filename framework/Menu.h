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
    UINT EnableMenuItem(UINT item, UINT flags);     // previous state
    DWORD CheckMenuItem(UINT item, UINT flags);     // previous state

    HMENU m_hmenu;
};
