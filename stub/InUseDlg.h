// CInUseDlg: the window the wizard's run shows before its commit when files
// it replaces are held by other programs. It lists the holding applications
// (or, where the system cannot name them, the files) and offers Retry, "Close
// the applications and continue" (only where the Restart Manager can close
// every one of them) and Cancel, which rolls the run back.
#pragma once

#include "engine/FilesInUse.h"
#include "framework/Dialog.h"

class CInUseDlg : public CDialog, public CInUseQuestion
{
public:
    explicit CInUseDlg(CWnd* parent);
    virtual ~CInUseDlg();

    // Runs the window modally for the files held now.
    virtual InUseChoice Ask(const CFilesInUse& inUse);

    virtual int OnInitDialog();     // fills the list, offers Close or not
    virtual void OnOK();            // Retry
    virtual void OnCloseApplications();

    VEK_DECLARE_MESSAGE_MAP()

private:
    const CFilesInUse* m_inUse;     // during Ask only
};
