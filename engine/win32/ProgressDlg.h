// CProgressDlg: the modeless progress window of both programs, two text lines
// set by the caller, a bar in a black frame and a percentage.
//
// The class is shared; its template and control ids are not. Each program
// defines g_progressDlgIds once, next to its resource ids, so the dialog
// object itself carries nothing beyond its CDialog part.
#pragma once

#include "framework/Dialog.h"

// The progress template of one program and the ids of its four controls.
struct CProgressDlgIds
{
    int templateId;
    int firstLine;
    int secondLine;
    int barFrame;
    int percentage;
};

// Defined by each program (stub: 1009 / 217-220, zaprem: 1014 / 249-252).
extern const CProgressDlgIds g_progressDlgIds;

class CProgressDlg : public CDialog
{
public:
    explicit CProgressDlg(CWnd* parent = nullptr);
    virtual ~CProgressDlg();

    virtual void DoDataExchange(CDataExchange* exchange);
    // Centres the window on the screen; 1 lets the dialog manager place the focus.
    virtual int OnInitDialog();

    // Shows that `position` of `total` steps are done (total >= 1,
    // 0 <= position <= total): the percentage text, and the bar painted at
    // once into the frame, without a paint message and without erasing a
    // longer bar. Does nothing when the window was never created.
    void SetPosition(int position, int total);

    VEK_DECLARE_MESSAGE_MAP()
};
