// A small program of the window framework: a frame window with a menu,
// controls, a tab control, a status line and painted drawing objects, and
// an About dialog.
//
//   sample.exe          runs until the window is closed
//   sample.exe /dialog  opens the About dialog at once
//   sample.exe /auto    checks itself after the first paint, closes, and
//                       exits with 1 when a check failed or the frame window
//                       could not be made
#include "framework/Vek.h"
#include "resource.h"

#include <string.h>

namespace {

int g_auto = 0;
int g_failures = 0;

void Check(int condition)
{
    if (!condition)
        ++g_failures;
}

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(CWnd* parent) : CDialog(IDD_ABOUT, parent) {}
    int OnInitDialog() override
    {
        CDialog::OnInitDialog();
        CenterWindow();
        return 1;
    }
};

class CSampleFrame : public CFrameWnd
{
public:
    int OnCreate(CREATESTRUCTA* create) override;
    void OnPaint();
    void OnAdd();
    void OnNextTab();
    void OnAbout();
    void OnExit();
    void OnDestroy();

    CStatic m_label;
    CEdit m_name;
    CButton m_add;
    CListBox m_items;
    CTabCtrl m_tabs;
    CStatic m_pageText;
    CStatic m_status;
    int m_painted = 0;

    VEK_DECLARE_MESSAGE_MAP()
};

VEK_BEGIN_MESSAGE_MAP(CSampleFrame, CFrameWnd)
    { WM_PAINT, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CSampleFrame::OnPaint) },
    { WM_COMMAND, BN_CLICKED, IDC_ADD, IDC_ADD, SIG_VOID, VEK_HANDLER_VOID(&CSampleFrame::OnAdd) },
    { WM_COMMAND, 0, ID_FILE_EXIT, ID_FILE_EXIT, SIG_VOID, VEK_HANDLER_VOID(&CSampleFrame::OnExit) },
    { WM_COMMAND, 0, ID_HELP_ABOUT, ID_HELP_ABOUT, SIG_VOID, VEK_HANDLER_VOID(&CSampleFrame::OnAbout) },
    { WM_COMMAND, 0, ID_SHOW_NEXT, ID_SHOW_NEXT, SIG_VOID, VEK_HANDLER_VOID(&CSampleFrame::OnNextTab) },
    { WM_DESTROY, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CSampleFrame::OnDestroy) },
VEK_END_MESSAGE_MAP()

int CSampleFrame::OnCreate(CREATESTRUCTA*)
{
    m_label.Create(WS_CHILD | WS_VISIBLE, "Name:", 16, 18, 50, 18, this, IDC_LABEL);
    m_name.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 70, 16, 150, 22, this, IDC_NAME);
    m_name.SetWindowTextA("framework");
    m_add.Create(WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, "&Add", 230, 15, 70, 24, this, IDC_ADD);
    m_items.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL, 16, 50, 284, 120, this, IDC_ITEMS);
    m_items.AddString("CWnd bound through the user-data slot");
    m_items.AddString("Message maps with seven signatures");
    m_items.AddString("CDialog from numbered templates");
    m_items.SetCurSel(1);

    m_tabs.Create(0, 316, 16, 270, 154, this, IDC_TABS);
    static char names[3][12] = {"Controls", "Drawing", "Dialogs"};
    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    for (int i = 0; i < 3; ++i) {
        item.pszText = names[i];
        m_tabs.InsertItem(i, &item, 0);
    }
    m_pageText.Create(WS_CHILD | WS_VISIBLE, "Page text placed with MoveWindow(10, 10).", 0, 0,
                      10, 10, &m_tabs, IDC_PAGE_TEXT);
    m_pageText.MoveWindow(10, 10, 240, 40);

    m_status.Create(WS_CHILD | WS_VISIBLE | SS_SUNKEN, "", 0, 0, 10, 20, this, IDC_STATUS);
    m_statusBar = &m_status;
    SetMessageText((UINT)IDS_READY);
    return 0;
}

void CSampleFrame::OnPaint()
{
    CPaintDC dc(this);
    CBrush fill(BS_SOLID, RGB(0, 0, 200), 0);
    CRect band(16, 186, 299, 235);
    dc.FillRect(band, fill);

    CPen pen(PS_SOLID, 3, RGB(220, 40, 40));
    CPen* oldPen = dc.SelectObject(&pen);
    dc.MoveTo(316, 190);
    dc.LineTo(586, 190);
    dc.LineTo(586, 235);
    dc.SelectObject(oldPen);

    CFont font("Arial", 16, 1, 0, 0, 0);
    CFont* oldFont = dc.SelectObject(&font);
    dc.SetBkColor(RGB(0, 0, 200));
    dc.SetTextColor(RGB(255, 255, 255));
    dc.TextOutA(28, 200, "Painted with CPaintDC", 0);
    dc.SelectObject(oldFont);
    dc.SetBkColor(GetSysColor(COLOR_MENU));
    dc.SetTextColor(RGB(0, 0, 0));
    dc.TextOutA(326, 205, "CPen, CBrush, CFont", 0);

    if (g_auto && !m_painted) {
        // Checks on what is on screen now, then the ordinary way out.
        Check(GetPixel(dc.m_hdc, 20, 190) == RGB(0, 0, 200));
        RECT page;
        ::GetWindowRect(m_pageText.m_hwnd, &page);
        MapWindowPoints(HWND_DESKTOP, m_tabs.m_hwnd, (POINT*)&page, 2);
        Check(page.left == 14 && page.top == 34);
        Check(m_status.GetWindowTextLengthA() > 0);
        PostMessageA(WM_CLOSE, 0, 0);
    }
    m_painted = 1;
}

void CSampleFrame::OnAdd()
{
    CString& text = m_name.GetWindowTextA();
    if (text.GetLength() > 0)
        m_items.SetCurSel(m_items.AddString(text));
    SetMessageText("Added.");
}

void CSampleFrame::OnNextTab()
{
    m_tabs.SetCurSel((m_tabs.GetCurSel() + 1) % m_tabs.GetItemCount());
}

void CSampleFrame::OnAbout()
{
    CAboutDlg dialog(this);
    dialog.DoModal();
}

void CSampleFrame::OnExit() { DestroyWindow(); }

// Nothing in the framework ends the loop when the main window closes.
void CSampleFrame::OnDestroy() { PostQuitMessage(0); }

class CSampleApp : public CWinApp
{
public:
    int InitInstance() override
    {
        g_auto = strstr(m_commandLine, "/auto") != nullptr;
        CSampleFrame* frame = new CSampleFrame;
        m_mainWindow = frame;
        if (!frame->Create(60, 40, 620, 330, "Framework sample", IDR_SAMPLE)) {
            // Without its window the program has nothing to show or check:
            // a run that ends here has failed, with /auto as without it.
            m_exitCode = 1;
            return 0;
        }
        frame->ShowWindow(m_showCommand);
        frame->UpdateWindow();
        if (strstr(m_commandLine, "/dialog") != nullptr)
            frame->PostMessageA(WM_COMMAND, ID_HELP_ABOUT, 0);
        return 1;
    }

    void ExitInstance() override
    {
        CSampleFrame* frame = static_cast<CSampleFrame*>(m_mainWindow);
        int painted = frame->m_painted;
        CWinApp::ExitInstance();
        if (g_auto) {
            // The entry point ran this object: paths were filled in.
            Check(m_exeName != nullptr && strstr(m_exeName, ".exe") == nullptr);
            Check(m_profileName != nullptr && strstr(m_profileName, ".ini") != nullptr);
            Check(painted);
            ExitProcess(g_failures == 0 ? 0 : 1);
        }
    }
};

CSampleApp theApp;

}  // namespace
