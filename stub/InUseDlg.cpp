#include "stub/InUseDlg.h"

#include "stub/resource.h"

namespace {

// The template's next line asks to close them and press Retry.
const char kAppsText[] = "These applications use files that the installation replaces.";
const char kFilesText[] = "These files that the installation replaces are in use by other programs.";

}  // namespace

VEK_BEGIN_MESSAGE_MAP(CInUseDlg, CDialog)
    { WM_COMMAND, 0, IDC_IN_USE_CLOSE, IDC_IN_USE_CLOSE, SIG_VOID, VEK_HANDLER_VOID(&CInUseDlg::OnCloseApplications) },
VEK_END_MESSAGE_MAP()

CInUseDlg::CInUseDlg(CWnd* parent) : CDialog(IDD_IN_USE, parent), m_inUse(nullptr)
{
}

CInUseDlg::~CInUseDlg()
{
}

InUseChoice CInUseDlg::Ask(const CFilesInUse& inUse)
{
    m_inUse = &inUse;
    // EndDialog's result is the choice (Cancel 0, as CDialog::OnCancel
    // ends); a window that cannot be made is a Cancel too.
    const int result = DoModal();
    m_inUse = nullptr;
    return result > 0 ? static_cast<InUseChoice>(result) : InUseChoice::Cancel;
}

int CInUseDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    // The applications, else the files, one a line.
    CString list(static_cast<const char*>(m_inUse->Holders()));
    const int byFile = list.IsEmpty();
    for (int i = 0; byFile && i < m_inUse->HeldCount(); ++i) {
        list += m_inUse->Held(i);
        list += "\r\n";
    }
    if (CWnd* text = GetDlgItem(IDC_IN_USE_TEXT))
        text->SetWindowTextA(byFile ? kFilesText : kAppsText);
    if (CWnd* names = GetDlgItem(IDC_IN_USE_NAMES))
        names->SetWindowTextA(list);
    if (!m_inUse->Closable()) {
        if (CWnd* close = GetDlgItem(IDC_IN_USE_CLOSE))
            close->ShowWindow(SW_HIDE);
    }
    return 1;
}

void CInUseDlg::OnOK()
{
    EndDialog(static_cast<int>(InUseChoice::Retry));
}

void CInUseDlg::OnCloseApplications()
{
    EndDialog(static_cast<int>(InUseChoice::Close));
}
