// CListBox: wraps a list box (bound by m_hwnd only, not subclassed). Each
// operation sends one list-box message and returns its answer.
#pragma once

#include "framework/Wnd.h"

class CListBox : public CWnd
{
public:
    CListBox();
    virtual ~CListBox();

    // Class "LISTBOX", empty text; parent must be given.
    void Create(DWORD style, int x, int y, int width, int height, CWnd* parent, UINT id);

    int AddString(const char* text);
    int AddString(CString& text);
    int InsertString(int index, const char* text);
    int InsertString(int index, CString& text);
    void DeleteString(int index);
    void ResetContent();
    int GetCount();
    int GetCurSel();
    void SetCurSel(int index);
    void GetText(int index, char* buffer);          // the caller's buffer must be large enough
    // Into a CString; left unchanged when the index has no item or no
    // buffer can be had.
    void GetText(int index, CString& text);
    int GetTextLen(int index);
    // Inserts at index, then deletes the item pushed to index + 1.
    void SetText(int index, const char* text);
    void SetText(int index, CString& text);
    // exact 0: prefix search (LB_FINDSTRING); else LB_FINDSTRINGEXACT.
    int FindString(int start, const char* text, int exact);
    int FindString(int start, CString& text, int exact);
    int SelectString(int start, const char* text);
    int SelectString(int start, CString& text);
    int GetTopIndex();
    int SetTopIndex(int index);
    // LB_SETSEL: the platform reads the flag from first and the item from second.
    void SetSel(int first, int second);
    int GetSelCount();
    void GetSelItems(int count, int* items);
};
