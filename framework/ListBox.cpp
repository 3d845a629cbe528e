/*
 * Turns calls into list-box messages, nearly all through Send. Items, selection and scroll
 * position live in the control and not in this object, so an index is good only until an insertion
 * or deletion shifts the items. Apart from GetText, the CString overloads convert their text and
 * forward to the char versions. m_hwnd must be set before any of these calls.
 */
#include "framework/ListBox.h"
#include "framework/WinApp.h"
#include <stdlib.h>

CListBox::CListBox() {}

CListBox::~CListBox() {}

void CListBox::Create(DWORD style, int x, int y, int width, int height, CWnd* parent, UINT id)
{
    m_parentHwnd = parent->m_hwnd;
    m_hwnd = ::CreateWindowExA(0, "LISTBOX", "", style, x, y, width, height, parent->m_hwnd,
                               (HMENU)(UINT_PTR)id, VekGetInstance(), nullptr);
}

// Narrows the answer to int; LB_ERR (-1) and LB_ERRSPACE (-2) come through as negative numbers.
static int Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return (int)::SendMessageA(hwnd, message, wParam, lParam);
}

int CListBox::AddString(const char* text) { return Send(m_hwnd, LB_ADDSTRING, 0, (LPARAM)text); }
int CListBox::AddString(CString& text) { return AddString((const char*)text); }

int CListBox::InsertString(int index, const char* text)
{
    return Send(m_hwnd, LB_INSERTSTRING, index, (LPARAM)text);
}
int CListBox::InsertString(int index, CString& text) { return InsertString(index, (const char*)text); }

void CListBox::DeleteString(int index) { Send(m_hwnd, LB_DELETESTRING, index, 0); }
void CListBox::ResetContent() { Send(m_hwnd, LB_RESETCONTENT, 0, 0); }
int CListBox::GetCount() { return Send(m_hwnd, LB_GETCOUNT, 0, 0); }
int CListBox::GetCurSel() { return Send(m_hwnd, LB_GETCURSEL, 0, 0); }
// Index -1 clears the selection.
void CListBox::SetCurSel(int index) { Send(m_hwnd, LB_SETCURSEL, index, 0); }

void CListBox::GetText(int index, char* buffer) { Send(m_hwnd, LB_GETTEXT, index, (LPARAM)buffer); }

void CListBox::GetText(int index, CString& text)
{
    // An index with no item (LB_ERR) leaves the string as it was.
    int length = GetTextLen(index);
    if (length < 0)
        return;
    // The length leaves out the zero byte: a text of 5 characters needs 6 bytes.
    char* buffer = (char*)malloc(length + 1);
    if (buffer == nullptr)
        return;
    // Leaves an empty text if the next message copies nothing.
    buffer[0] = 0;
    Send(m_hwnd, LB_GETTEXT, index, (LPARAM)buffer);
    buffer[length] = 0;
    // The string must take the text before the buffer is freed.
    text = buffer;
    free(buffer);
}

int CListBox::GetTextLen(int index) { return Send(m_hwnd, LB_GETTEXTLEN, index, 0); }

void CListBox::SetText(int index, const char* text)
{
    // With items A, B, C, SetText(1, X) first gives A, X, B, C; deleting index 2 then leaves A, X,
    // C. Insertion by index does not sort, so the old item is sure to be at index + 1.
    InsertString(index, text);
    DeleteString(index + 1);
}
void CListBox::SetText(int index, CString& text) { SetText(index, (const char*)text); }

// The search begins after start and wraps round to the top; -1 searches from the first item.
int CListBox::FindString(int start, const char* text, int exact)
{
    return Send(m_hwnd, exact == 0 ? LB_FINDSTRING : LB_FINDSTRINGEXACT, start, (LPARAM)text);
}
int CListBox::FindString(int start, CString& text, int exact)
{
    return FindString(start, (const char*)text, exact);
}

int CListBox::SelectString(int start, const char* text)
{
    return Send(m_hwnd, LB_SELECTSTRING, start, (LPARAM)text);
}
int CListBox::SelectString(int start, CString& text) { return SelectString(start, (const char*)text); }

int CListBox::GetTopIndex() { return Send(m_hwnd, LB_GETTOPINDEX, 0, 0); }
int CListBox::SetTopIndex(int index) { return Send(m_hwnd, LB_SETTOPINDEX, index, 0); }
void CListBox::SetSel(int first, int second) { Send(m_hwnd, LB_SETSEL, first, second); }
int CListBox::GetSelCount() { return Send(m_hwnd, LB_GETSELCOUNT, 0, 0); }
void CListBox::GetSelItems(int count, int* items) { Send(m_hwnd, LB_GETSELITEMS, count, (LPARAM)items); }
