/*
 * Keeps a menu handle; Attach replaces the earlier one without destroying it.
 */
#include "framework/Menu.h"

CMenu::CMenu() : m_hmenu(nullptr) {}

CMenu::~CMenu() {}

int CMenu::Attach(HMENU menu)
{
    m_hmenu = menu;
    return 1;
}
