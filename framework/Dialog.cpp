/*
 * Runs dialogs from numbered resource templates, modal through DoModal or modeless through Create.
 * Both pass a creation record made from this object to VekWindowProc. While the dialog is open,
 * GetDlgItem collects control wrappers in m_controls; EndDialog deletes them and closes the dialog
 * with the result that DoModal returns.
 */
#include "framework/Dialog.h"
#include "framework/ControlWrapper.h"
#include "framework/Format.h"
#include "framework/WinApp.h"
#include "framework/framewnd.h"
#include <stdlib.h>

VEK_BEGIN_MESSAGE_MAP(CDialog, CWnd)
    { WM_INITDIALOG, 0, 0, 0, SIG_RESULT, VEK_HANDLER_RESULT(&CDialog::OnInitDialog) },
    { WM_COMMAND, 0, IDOK, IDOK, SIG_VOID, VEK_HANDLER_VOID(&CDialog::OnOK) },
    { WM_COMMAND, 0, IDCANCEL, IDCANCEL, SIG_VOID, VEK_HANDLER_VOID(&CDialog::OnCancel) },
VEK_END_MESSAGE_MAP()

// The resource a template text numbers: its decimal value, low 16 bits.
static LPCSTR TemplateResource(const char* text)
{
    // The text "101" gives resource 101; a text that does not start with a number gives 0, as atoi
    // does.
    return MAKEINTRESOURCEA(atoi(text) & 0xFFFF);
}

// The main frame's handle, for dialogs created without an owner.
static HWND MainFrameHandle()
{
    CWinApp* app = VekGetWinApp();
    if (app == nullptr || app->m_mainWindow == nullptr)
        return nullptr;
    // The cast is unchecked, so m_mainWindow has to be a CFrameWnd.
    return static_cast<CFrameWnd*>(app->m_mainWindow)->m_frameHwnd;
}

CDialog::CDialog() : m_dialogParent(nullptr)
{
    m_templateName[0] = 0;
}

// The parent's handle is taken at construction. If its window does not exist yet, the owner stays
// null and DoModal falls back to the main frame.
CDialog::CDialog(int templateNumber, CWnd* parent)
    : m_dialogParent(parent != nullptr ? parent->m_hwnd : nullptr)
{
    VekFormat(m_templateName, sizeof m_templateName, "%d", templateNumber);
}

CDialog::CDialog(const char* templateName, CWnd* parent)
    : m_dialogParent(parent != nullptr ? parent->m_hwnd : nullptr)
{
    VekCopyText(m_templateName, sizeof m_templateName, templateName != nullptr ? templateName : "");
}

CDialog::~CDialog() {}

void CDialog::GetClientRect(CRect& rect)
{
    RECT r;
    // On failure rect keeps its previous values, so callers should initialise it.
    if (m_hwnd != nullptr && ::GetClientRect(m_hwnd, &r))
        rect.SetRect(r.left, r.top, r.right, r.bottom);
}

CWnd* CDialog::GetDlgItem(int id)
{
    HWND child = ::GetDlgItem(m_hwnd, id);
    if (child != nullptr) {
        // Looks for an existing wrapper first, so repeated calls for one control return the same
        // object while the dialog is open.
        for (int i = 0; i < m_controls.GetSize(); ++i) {
            CWnd* wrapper = (CWnd*)m_controls[i];
            if (wrapper != nullptr && wrapper->m_hwnd == child)
                return wrapper;
        }
    }
    char className[64];
    if (child == nullptr || !::GetClassNameA(child, className, sizeof className))
        return nullptr;
    // The 1 asks for a wrapper for every class, with a plain CWnd for unknown ones.
    CWnd* wrapper = VekNewControlWrapper(className, 1);
    if (wrapper == nullptr)
        return nullptr;
    wrapper->m_hwnd = child;
    m_controls.Add(wrapper);
    return wrapper;
}

void CDialog::SetWindowTextA(const char* text)
{
    if (m_hwnd != nullptr)
        ::SetWindowTextA(m_hwnd, text);
}

int CDialog::Create(int templateNumber, CWnd* parent)
{
    // Drops an owner set earlier: without a parent this overload creates the dialog unowned,
    // whereas the one taking a name keeps the earlier owner or uses the main frame.
    m_dialogParent = nullptr;
    VekFormat(m_templateName, sizeof m_templateName, "%d", templateNumber);
    if (parent != nullptr)
        m_dialogParent = parent->m_hwnd;
    // A local record is enough, because WM_INITDIALOG is handled before the creation call returns.
    VEK_CREATE_RECORD record;
    VekMakeCreateRecord(record, this);
    m_hwnd = ::CreateDialogParamA(VekGetInstance(), MAKEINTRESOURCEA(templateNumber & 0xFFFF),
                                  m_dialogParent, (DLGPROC)(void*)VekWindowProc,
                                  (LPARAM)&record);
    return m_hwnd != nullptr;
}

int CDialog::Create(const char* templateName, CWnd* parent)
{
    if (parent != nullptr)
        m_dialogParent = parent->m_hwnd;
    if (m_dialogParent == nullptr)
        m_dialogParent = MainFrameHandle();
    VEK_CREATE_RECORD record;
    VekMakeCreateRecord(record, this);
    m_hwnd = ::CreateDialogParamA(VekGetInstance(),
                                  TemplateResource(templateName != nullptr ? templateName : ""),
                                  m_dialogParent, (DLGPROC)(void*)VekWindowProc,
                                  (LPARAM)&record);
    return m_hwnd != nullptr;
}

void CDialog::CenterWindow()
{
    RECT r;
    if (!::GetWindowRect(m_hwnd, &r))
        return;
    int width = r.right - r.left, height = r.bottom - r.top;
    // A 300 by 200 dialog on a 1024 by 768 screen goes to (362, 284). The size is that of the
    // whole window, including its frame.
    int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    ::SetWindowPos(m_hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

void CDialog::DoDataExchange(CDataExchange*) {}

int CDialog::DoModal()
{
    if (m_dialogParent == nullptr)
        m_dialogParent = MainFrameHandle();
    VEK_CREATE_RECORD record;
    VekMakeCreateRecord(record, this);
    // Returns only after the dialog has ended, with the value given to EndDialog: 1 from OnOK, 0
    // from OnCancel. The system reports a failure as -1, so compare with 1 instead of testing for
    // nonzero.
    return (int)::DialogBoxParamA(VekGetInstance(), TemplateResource(m_templateName),
                                  m_dialogParent, (DLGPROC)(void*)VekWindowProc, (LPARAM)&record);
}

void CDialog::EndDialog(int result)
{
    // Pointers obtained from GetDlgItem are invalid from here on. Clearing the list also keeps a
    // later run of the same object from finding wrappers of the old window.
    for (int i = m_controls.GetSize() - 1; i >= 0; --i) {
        CWnd* wrapper = (CWnd*)m_controls[i];
        if (wrapper != nullptr)
            delete wrapper;
    }
    m_controls.RemoveAll();
    ::EndDialog(m_hwnd, result);
}

void CDialog::OnCancel() { EndDialog(0); }

// The result 1 tells the dialog manager to set the focus to the first control; an override that
// sets the focus itself returns 0.
int CDialog::OnInitDialog() { return 1; }

// An override that reads controls must do so before calling this, since EndDialog deletes their
// wrappers.
void CDialog::OnOK() { EndDialog(1); }
