/*
 * Shows a running check's percentage in a small dialog, touching the control only when the whole
 * number changes, so frequent calls stay cheap.
 */
#include "stub/VerifyDlg.h"

#include "framework/Format.h"
#include "stub/resource.h"

VEK_BEGIN_MESSAGE_MAP(CVerifyDlg, CDialog)
VEK_END_MESSAGE_MAP()

CVerifyDlg::CVerifyDlg()
    : CDialog(IDD_VERIFY, nullptr), m_percent(-1)
{
}

CVerifyDlg::~CVerifyDlg()
{
}

int CVerifyDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return 1;
}

void CVerifyDlg::SetPercent(int percent)
{
    // m_percent starts at -1, so a first 0 is still drawn; without a window nothing is remembered.
    if (m_hwnd == nullptr || percent == m_percent)
        return;
    m_percent = percent;
    char text[16];
    VekFormat(text, sizeof text, "%d%%", percent);
    CWnd* control = GetDlgItem(IDC_VERIFY_PERCENT);
    if (control != nullptr)
        control->SetWindowTextA(text);
    UpdateWindow();
}
