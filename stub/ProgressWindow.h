// CProgressWindow: the engine's view of the installer's progress dialog, for
// the wizard's last page and for /S /PROGRESS.
#pragma once

#include "engine/InstallProgress.h"
#include "engine/ui/ProgressDlg.h"

// The stub's progress template and its controls.
extern const CProgressDlgIds kProgressIds;

class CProgressWindow : public CInstallProgress
{
public:
    // With canCancel, the dialog's Cancel button (AddCancelButton) asks once
    // whether to roll the run back; without it nothing is ever asked.
    CProgressWindow(CProgressDlg* dialog, int canCancel) : m_dialog(dialog), m_canCancel(canCancel) {}

    virtual void SetText(int line, const char* text);
    virtual void SetPosition(int position, int total) { m_dialog->SetPosition(position, total); }
    virtual int Cancelled();
    virtual void EndStaging() { m_dialog->EnableCancel(0); }
    virtual void End() { m_dialog->EndDialog(1); }

private:
    CProgressDlg* m_dialog;
    int m_canCancel;
};
