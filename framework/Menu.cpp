#include "framework/Menu.h"

CMenu::CMenu() : m_hmenu(nullptr) {}

CMenu::~CMenu() {}

int CMenu::Attach(HMENU menu)
{
    m_hmenu = menu;
    return 1;
}

UINT CMenu::EnableMenuItem(UINT item, UINT flags) { return ::EnableMenuItem(m_hmenu, item, flags); }

DWORD CMenu::CheckMenuItem(UINT item, UINT flags) { return ::CheckMenuItem(m_hmenu, item, flags); }
