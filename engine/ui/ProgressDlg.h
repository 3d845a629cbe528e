// CProgressDlg: the modeless progress window of both programs, two text lines
// set by the caller, a bar in a black frame and a percentage.
//
// The class is shared; its template and control ids are not. The owner
// hands the dialog its program's ids (stub: 1009 / 217-220, zaprem:
// 1014 / 249-252), built from that program's resource.h.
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

class CProgressDlg : public CDialog
{
public:
    // The dialog keeps a copy of ids: the owner's table may be a temporary.
    explicit CProgressDlg(const CProgressDlgIds& ids, CWnd* parent = nullptr);
    virtual ~CProgressDlg();

    virtual void DoDataExchange(CDataExchange* exchange);
    // Centres the window on the screen; 1 lets the dialog manager place the focus.
    virtual int OnInitDialog();

    // Shows that `position` of `total` steps are done (total >= 1,
    // 0 <= position <= total): the percentage text, and the bar painted at
    // once into the frame, without a paint message and without erasing a
    // longer bar. Does nothing when the window was never created.
    void SetPosition(int position, int total);

// Cancel (the installer's window only)
    // Adds a Cancel button below the bar (IDCANCEL, so that Esc and the close
    // box press it too) and grows the window to hold it. After Create,
    // before the window is shown.
    void AddCancelButton();
    // Handles the messages that are waiting (the caller runs its own loop
    // and calls this between its steps); 1 when Cancel was pressed since.
    int PollCancel();
    void EnableCancel(int enable);
    // Cancel only notes the press: the caller decides between its steps.
    virtual void OnCancel();

private:
    CProgressDlgIds m_ids;
    int m_cancelPressed;

    VEK_DECLARE_MESSAGE_MAP()
};
