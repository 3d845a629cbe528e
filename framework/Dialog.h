// CDialog: a dialog from a numbered template, run modally (DoModal) or
// created modelessly (Create).
//
// Templates are always looked up by number: a template text is read as a
// decimal number (atoi), of which the low 16 bits name the resource. A text
// such as "IDD_MAIN" therefore names template 0 and fails.
//
// GetDlgItem hands out one wrapper per control, of the control's class
// (CButton, CEdit, CListBox, CStatic, CTabCtrl, else a plain CWnd). The dialog
// owns them: EndDialog deletes them, so a pointer from GetDlgItem is valid
// until then and must not be deleted by the caller.
#pragma once

#include "framework/Wnd.h"
#include "framework/PtrArray.h"

class CDataExchange;

class CDialog : public CWnd
{
public:
    CDialog();
    CDialog(int templateNumber, CWnd* parent);
    CDialog(const char* templateName, CWnd* parent);   // at most 63 characters kept
    virtual ~CDialog();

// CWnd overrides
    virtual void GetClientRect(CRect& rect);
    virtual CWnd* GetDlgItem(int id);
    virtual void SetWindowTextA(const char* text);

// Own operations (slots after CWnd's, in this order)
    // Modeless, from templateNumber, owned by parent only (the constructor's
    // parent is not used). 1 when the dialog window exists.
    virtual int Create(int templateNumber, CWnd* parent);
    // Modeless, from the template the name's text numbers, owned by parent,
    // else the constructor's parent, else the application's main frame.
    virtual int Create(const char* templateName, CWnd* parent);
    virtual void CenterWindow();        // centres on the primary screen
    virtual void DoDataExchange(CDataExchange* exchange);  // no effect
    // The result given to EndDialog, or -1 when the dialog cannot be created.
    virtual int DoModal();
    // Deletes the wrappers GetDlgItem handed out, then ends the dialog.
    virtual void EndDialog(int result);
    virtual void OnCancel();            // EndDialog(0)
    virtual int OnInitDialog();         // 1: the platform places the focus
    virtual void OnOK();                // EndDialog(1)

    VEK_DECLARE_MESSAGE_MAP()

    char m_templateName[64];
    HWND m_dialogParent;
    CPtrArray m_controls;               // of CWnd*, owned
};
