#include "stub/InUseDlg.h"

#include <string.h>

#include "framework/Limits.h"
#include "framework/ListBox.h"
#include "stub/resource.h"

namespace {

// EndDialog's results.
const int kCancelled = 0;
const int kRetry = 1;
const int kClose = 2;

const char kAppsText[] =
    "These applications use files that the installation must replace. Close them and press Retry, "
    "or let the installation close them.";
const char kFilesText[] =
    "These files that the installation must replace are in use by other programs. Close the programs "
    "and press Retry.";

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
    const int result = DoModal();
    m_inUse = nullptr;
    if (result == kRetry)
        return InUseChoice::Retry;
    return result == kClose ? InUseChoice::Close : InUseChoice::Cancel;
}

int CInUseDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    const CString& holders = m_inUse->Holders();
    if (CWnd* text = GetDlgItem(IDC_IN_USE_TEXT))
        text->SetWindowTextA(holders.IsEmpty() ? kFilesText : kAppsText);
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_IN_USE_LIST));
    if (list != nullptr && holders.IsEmpty()) {
        for (int i = 0; i < m_inUse->HeldCount(); ++i)
            list->AddString(m_inUse->Held(i));
    } else if (list != nullptr) {
        // One application a line, each ended by '\n'.
        const char* line = holders;
        while (const char* end = strchr(line, '\n')) {
            char name[kSystemPathSize];
            size_t length = static_cast<size_t>(end - line);
            if (length >= sizeof name)
                length = sizeof name - 1;
            memcpy(name, line, length);
            name[length] = 0;
            list->AddString(name);
            line = end + 1;
        }
    }
    if (!m_inUse->Closable()) {
        if (CWnd* close = GetDlgItem(IDC_IN_USE_CLOSE))
            close->ShowWindow(SW_HIDE);
    }
    return 1;
}

void CInUseDlg::OnOK()
{
    EndDialog(kRetry);
}

void CInUseDlg::OnCloseApplications()
{
    EndDialog(kClose);
}
