// The wrapper factory: a new CWnd-derived wrapper for a control, chosen by
// its window class. It sits above the control wrappers it makes, so that
// CWnd itself knows none of them.
#pragma once

#include "framework/Wnd.h"

// A new wrapper for a control of the named class (ASCII case ignored):
// CButton, CEdit, CListBox or CStatic. For any other class null, or with
// otherClasses a CTabCtrl for the tab control and a plain CWnd for the rest
// (what a dialog's controls get). Null also when it cannot be allocated.
CWnd* VekNewControlWrapper(const char* className, int otherClasses);
