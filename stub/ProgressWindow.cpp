#include "stub/ProgressWindow.h"

#include "stub/FailureText.h"
#include "stub/resource.h"

const CProgressDlgIds kProgressIds = {
    IDD_PROGRESS, IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_FRAME, IDC_PROGRESS_PERCENT
};

void CProgressWindow::SetText(int line, const char* text)
{
    CWnd* control = m_dialog->GetDlgItem(line == 0 ? kProgressIds.firstLine : kProgressIds.secondLine);
    if (control != nullptr)
        control->SetWindowTextA(text);
}

int CProgressWindow::Cancelled()
{
    // Esc or the close box note a press too: without a Cancel button it is
    // passed over.
    return m_dialog->PollCancel() && m_canCancel &&
           m_dialog->MessageBoxA("Do you want to cancel the installation? Nothing will be changed.", kInstallCaption,
                                 MB_ICONQUESTION | MB_YESNO) == IDYES;
}
