/*
 * Chooses a wrapper class by a control's window class name. CWnd::GetDlgItem uses it in three
 * steps: find the child, read its class name, then bind a new wrapper to the handle.
 */
#include "framework/ControlWrapper.h"
#include "framework/Ascii.h"
#include "framework/Button.h"
#include "framework/Edit.h"
#include "framework/ListBox.h"
#include "framework/Static.h"
#include "framework/TabCtrl.h"
#include <new>

CWnd* VekNewControlWrapper(const char* className, int otherClasses)
{
    if (VekEqualNoCase(className, "BUTTON"))
        return new (std::nothrow) CButton;
    if (VekEqualNoCase(className, "EDIT"))
        return new (std::nothrow) CEdit;
    if (VekEqualNoCase(className, "LISTBOX"))
        return new (std::nothrow) CListBox;
    if (VekEqualNoCase(className, "STATIC"))
        return new (std::nothrow) CStatic;
    if (!otherClasses)
        return nullptr;
    if (VekEqualNoCase(className, kVekTabControlClass))
        return new (std::nothrow) CTabCtrl;
    return new (std::nothrow) CWnd;
}

// CWnd's own GetDlgItem lives here, with the factory it hands out from, so
// that Wnd.cpp needs none of the classes built on CWnd.
CWnd* CWnd::GetDlgItem(int id)
{
    HWND child = ::GetDlgItem(m_hwnd, id);
    char className[64];
    if (child == nullptr || !::GetClassNameA(child, className, sizeof className))
        return nullptr;
    // The 0 limits this to the four basic control classes; others give null. The wrapper is not
    // recorded here, so two calls for one control return two separate objects, unlike
    // CDialog::GetDlgItem, which reuses them.
    CWnd* wrapper = VekNewControlWrapper(className, 0);
    if (wrapper != nullptr)
        wrapper->m_hwnd = child;
    return wrapper;
}
