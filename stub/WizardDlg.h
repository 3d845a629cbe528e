// CWizardDlg: the installer's wizard, a frame dialog with the picture strip
// on the left, one of seven page dialogs on the right and Back / Next /
// Cancel below. It shows the installation session it is given (the project
// record, the package stream and the engine, engine/InstallSession.h) and
// runs its installation; this class is the window side and the page flow.
#pragma once

#include "engine/InstallSession.h"
#include "framework/Dialog.h"
#include "stub/PageFlow.h"

class CProgressDlg;

class CWizardDlg : public CDialog
{
public:
    // session is opened already (CInstallSession::Open) and outlives the
    // wizard. Creates no window: DoModal does.
    CWizardDlg(CInstallSession& session, CWnd* parent);
    virtual ~CWizardDlg();

// CDialog overrides
    virtual void DoDataExchange(CDataExchange* exchange);
    virtual void OnCancel();        // asks, then ends the program
    virtual int OnInitDialog();     // builds and fills the pages; 0: the focus is set here
    virtual void OnOK();            // the Next button (later Finish)

// Own handlers, reached through the map
    virtual void OnSize();          // places the current page at (135, 5), scaled to the DPI
    virtual void OnPaint();         // paints the picture strip at (5, 5), scaled to the DPI
    virtual void OnBack();

    // 1 once the user has cancelled the installation.
    int Cancelled() const { return m_cancelled; }

// Operations
    // Reads the next stored body of the package as text into a control of a
    // page; with a null page the body is passed over.
    void DisplayFile(CDialog* page, int controlId);
    // Reads the destination page, runs the whole installation behind the
    // progress dialog and tells the user what could not be installed.
    // 0 when the run was rolled back (the user has been told).
    int RunInstallation();

// The record's and the engine's operations, reached through the wizard.
// Each forwards to the session's record or engine (rows and paths in
// 256-byte buffers, as there).
    // Reads the record from the package stream's current position.
    int LoadProject();
    // Expands the directory macros in a 256-byte text, in place.
    int ReplaceMacro(char* text);
    // Creates the directories a target file path needs.
    void BuildPath(char* path);
    // Extracts the next compressed body for an expanded file row.
    int CopyCompressedFile(char* row);
    // Writes the next stored body to path.
    int CopyFileA(char* path);

    VEK_DECLARE_MESSAGE_MAP()

    int m_templateBase;             // page k is template m_templateBase + 2 + k, progress + 9
    CInstallSession& m_session;     // record, package stream, engine; not owned
    int m_currentPage;
    CDialog* m_pages[kPageCount];   // owned
    HBITMAP m_sideBitmap;           // bitmap resource 129
    CProgressDlg* m_progress;       // made by RunInstallation, owned
    int m_cancelled;

private:
    const CProjectRecord& Record() const { return m_session.m_record; }
    CInstallEngine& Engine() { return m_session.m_engine; }
    PageSwitches Switches() const;
    CWnd* PageControl(int page, int id);
    // Hides the page shown, makes `page` current, places and shows it.
    void ShowPage(int page);
    // Replaces %PRODUCT% and then %VERSION% in a page control's text.
    void ExpandPageText(int page, int id);
    // Puts text into the viewer of a page.
    void ShowText(int page, const CString& text);
    void ReportFailures();
    // The completed page says, in one sentence, that a restart finishes the run.
    void ShowRestartNeeded();
    // Checks the destination page's entry; a bad one is named in a warning
    // and 0 is returned.
    int DestinationAccepted();
    // The scope chosen on the destination page, for a package of either
    // scope: the session goes into it (destination, the 256-byte entry, is
    // given the other scope's when it was the one offered), or the installer
    // starts again with administrator rights. 0 keeps the page.
    int ScopeAccepted(char* destination);
};
