// CVerifyDlg: the small modeless window "Verifying the installation
// package" with a percentage, shown while a long package check runs. No
// message loop runs meanwhile: SetPercent repaints the window directly.
#pragma once

#include "framework/Dialog.h"

class CVerifyDlg : public CDialog
{
public:
    CVerifyDlg();
    virtual ~CVerifyDlg();

    virtual int OnInitDialog();     // centres the window
    // Shows percent (0 to 100) and paints the window at once.
    void SetPercent(int percent);

    VEK_DECLARE_MESSAGE_MAP()

private:
    int m_percent;                  // shown now; -1 before the first
};
