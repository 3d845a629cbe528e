/*
 * Creates a tab control and wraps its messages in calls, turning the replies to inserting and
 * setting an item into 1 or 0. The other methods send to m_hwnd, so Create must have succeeded
 * first.
 */
#include "framework/TabCtrl.h"
#include "framework/WinApp.h"

CTabCtrl::CTabCtrl() {}

CTabCtrl::~CTabCtrl() {}

void CTabCtrl::GetClientRect(CRect& rect)
{
    GetWindowRect(rect);
    rect.right -= 10;
    rect.bottom -= 30;
}

int CTabCtrl::Create(DWORD style, int x, int y, int width, int height, CWnd* parent, UINT id)
{
    m_parentHwnd = parent->m_hwnd;
    m_hwnd = ::CreateWindowExA(0, kVekTabControlClass, "",
                               style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, width,
                               height, parent->m_hwnd, (HMENU)(UINT_PTR)id, VekGetInstance(),
                               nullptr);
    if (m_hwnd == nullptr)
        return 0;
    SetFont("Helv", 6);
    return 1;
}

int CTabCtrl::InsertItem(int index, TCITEMA* item, int)
{
    // The control replies with the new item's index, or -1 on failure, so a reply of 0 is a
    // success.
    return ::SendMessageA(m_hwnd, TCM_INSERTITEMA, index, (LPARAM)item) == -1 ? 0 : 1;
}

int CTabCtrl::SetItem(int index, TCITEMA* item)
{
    return ::SendMessageA(m_hwnd, TCM_SETITEMA, index, (LPARAM)item) != 0;
}

int CTabCtrl::GetCurSel() { return (int)::SendMessageA(m_hwnd, TCM_GETCURSEL, 0, 0); }

int CTabCtrl::GetItemCount() { return (int)::SendMessageA(m_hwnd, TCM_GETITEMCOUNT, 0, 0); }

int CTabCtrl::SetCurSel(int index)
{
    // Read before the change; it is -1 when no tab was selected. Selecting by message sends the
    // parent no selection-change notification.
    int previous = GetCurSel();
    ::SendMessageA(m_hwnd, TCM_SETCURSEL, index, 0);
    return previous;
}
