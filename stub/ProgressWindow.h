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
    explicit CProgressWindow(CProgressDlg* dialog) : m_dialog(dialog) {}

    virtual void SetText(int line, const char* text);
    virtual void SetPosition(int position, int total) { m_dialog->SetPosition(position, total); }
    virtual void End() { m_dialog->EndDialog(1); }

private:
    CProgressDlg* m_dialog;
};
