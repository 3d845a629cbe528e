#include "stub/WizardDlg.h"

#include <new>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "engine/BuildPath.h"
#include "engine/DiagnosticLog.h"
#include "engine/Destination.h"
#include "engine/InstallProgress.h"
#include "engine/ui/ProgressDlg.h"
#include "stub/ProgressWindow.h"
#include "package/Macro.h"
#include "platform/Platform.h"
#include "framework/Ascii.h"
#include "framework/Button.h"
#include "framework/Edit.h"
#include "framework/Format.h"
#include "framework/PaintDC.h"
#include "framework/WinApp.h"
#include "stub/FailureText.h"
#include "stub/InUseDlg.h"
#include "stub/TitleFont.h"
#include "stub/Unattended.h"
#include "stub/resource.h"

namespace {

// The picture strip shows this many rows of the bitmap, at (5, 5); the
// pages stand at (135, 5). Pixels at 96 DPI, scaled to the screen's.
const int kStripRows = 275;
const int kStripLeft = 5;
const int kStripTop = 5;
const int kPageLeft = 135;
const int kPageTop = 5;
// The title font's cell height.
const int kTitleHeight = 26;
const int kBaseDpi = 96;
// The room the frame's template leaves at 96 DPI right of the pages (10.5
// pixels there, rounded down so that a frame laid out as designed keeps its
// size at 144 DPI too) and between the line over the buttons and the pages
// and the picture above it.
const int kPageRightMargin = 10;
const int kPageLineGap = 14;
const int kStripLineGap = 9;

// The screen's DPI: the program declares itself DPI-aware, so Windows no
// longer stretches its windows and every pixel size the code sets itself
// must follow the screen, as the dialog templates do through their font.
int ScreenDpi()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSY) : kBaseDpi;
    if (screen != nullptr)
        ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : kBaseDpi;
}

int Scaled(int pixels, int dpi)
{
    return ::MulDiv(pixels, dpi, kBaseDpi);
}

// The average character width of a font as the dialog manager reckons it.
int AverageWidth(HDC dc, const LOGFONTA& description)
{
    HFONT font = ::CreateFontIndirectA(&description);
    if (font == nullptr)
        return 0;
    HGDIOBJ previous = ::SelectObject(dc, font);
    SIZE size = { 0, 0 };
    ::GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
    ::SelectObject(dc, previous);
    ::DeleteObject(font);
    return (size.cx / 26 + 1) / 2;
}

// The title font's height for the pages. The title controls are sized in
// dialog units of the page font, which need not grow exactly with the DPI
// (character widths are rounded), so the title grows as the page font's
// characters do against the same font at 96 DPI: the titles keep the room
// they have at 96 DPI, where the height is exactly 26.
int TitleHeight(CWnd* page)
{
    const int dpi = ScreenDpi();
    HFONT pageFont = page != nullptr ? (HFONT)page->SendMessageA(WM_GETFONT, 0, 0) : nullptr;
    LOGFONTA description;
    if (dpi == kBaseDpi || pageFont == nullptr ||
        ::GetObjectA(pageFont, sizeof description, &description) != sizeof description)
        return Scaled(kTitleHeight, dpi);
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr)
        return Scaled(kTitleHeight, dpi);
    const int now = AverageWidth(screen, description);
    description.lfHeight = ::MulDiv(description.lfHeight, kBaseDpi, dpi);
    const int atBase = AverageWidth(screen, description);
    ::ReleaseDC(nullptr, screen);
    return now > 0 && atBase > 0 ? ::MulDiv(kTitleHeight, now, atBase) : Scaled(kTitleHeight, dpi);
}

// Where a child of the wizard lies in its client area.
RECT ChildRect(HWND frame, HWND child)
{
    RECT r = { 0, 0, 0, 0 };
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, frame, (POINT*)&r, 2);
    return r;
}

void MoveChild(HWND frame, int id, int dx, int dy, int grow)
{
    HWND child = ::GetDlgItem(frame, id);
    if (child == nullptr)
        return;
    const RECT r = ChildRect(frame, child);
    ::SetWindowPos(child, nullptr, r.left + dx, r.top + dy, r.right - r.left + grow, r.bottom - r.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

// The frame's template and the pages' are laid out in their own fonts, and
// the two need not grow alike with the DPI (a bitmap face stops at some
// size): the pages could run past the frame's right edge, or the pages or
// the picture over the line above the buttons. The frame then grows by what
// is missing, and the line and the buttons move with its right and bottom
// edges (the line widens), so the layout keeps its proportions. A frame that
// has the room is left as it is.
void MakeRoomForPages(CDialog* wizard, CDialog* const* pages, int count, int dpi)
{
    HWND frame = wizard->m_hwnd;
    HWND line = ::GetDlgItem(frame, IDC_SEPARATOR);
    if (frame == nullptr || line == nullptr)
        return;
    int pageWidth = 0, pageHeight = 0;
    for (int i = 0; i < count; i++)
    {
        RECT r;
        if (pages[i] == nullptr || pages[i]->m_hwnd == nullptr || !::GetWindowRect(pages[i]->m_hwnd, &r))
            continue;
        if (r.right - r.left > pageWidth)
            pageWidth = r.right - r.left;
        if (r.bottom - r.top > pageHeight)
            pageHeight = r.bottom - r.top;
    }
    RECT client;
    if (!::GetClientRect(frame, &client))
        return;
    const RECT lineRect = ChildRect(frame, line);
    const int right = Scaled(kPageLeft, dpi) + pageWidth + Scaled(kPageRightMargin, dpi);
    int lineTop = Scaled(kPageTop, dpi) + pageHeight + Scaled(kPageLineGap, dpi);
    const int belowStrip = Scaled(kStripTop, dpi) + Scaled(kStripRows, dpi) + Scaled(kStripLineGap, dpi);
    if (belowStrip > lineTop)
        lineTop = belowStrip;
    const int dx = right > client.right ? right - client.right : 0;
    const int dy = lineTop > lineRect.top ? lineTop - lineRect.top : 0;
    if (dx == 0 && dy == 0)
        return;

    MoveChild(frame, IDC_SEPARATOR, 0, dy, dx);
    MoveChild(frame, IDC_BACK, dx, dy, 0);
    MoveChild(frame, IDC_NEXT, dx, dy, 0);
    MoveChild(frame, IDCANCEL, dx, dy, 0);
    RECT window;
    ::GetWindowRect(frame, &window);
    ::SetWindowPos(frame, nullptr, 0, 0, window.right - window.left + dx, window.bottom - window.top + dy,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    wizard->CenterWindow();
}

// Pause after each file row and at the end of the run.
const int kRunPauseMs = 50;

// Replaces every pattern in text (a kRowBufferSize buffer). Inserted text is not
// searched again, so a value that itself holds the pattern cannot loop; an
// occurrence whose replacement would not fit is left as it stands.
void ReplaceEach(char* text, const char* pattern, const char* value)
{
    const int valueLength = (int)strlen(value);
    int from = 0;
    for (;;)
    {
        int at = ReplaceFirstWithin(text, kRowBufferSize, from, pattern, value);
        if (at < 0)
            return;
        from = at + valueLength;
    }
}

}  // namespace

VEK_BEGIN_MESSAGE_MAP(CWizardDlg, CDialog)
    { WM_SIZE, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CWizardDlg::OnSize) },
    { WM_PAINT, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CWizardDlg::OnPaint) },
    { WM_COMMAND, 0, IDC_BACK, IDC_BACK, SIG_VOID, VEK_HANDLER_VOID(&CWizardDlg::OnBack) },
    { WM_COMMAND, 0, IDC_NEXT, IDC_NEXT, SIG_VOID, VEK_HANDLER_VOID(&CWizardDlg::OnOK) },
VEK_END_MESSAGE_MAP()

CWizardDlg::CWizardDlg(CInstallSession& session, CWnd* parent)
    : CDialog(IDD_WIZARD, parent),
      m_templateBase(IDD_TEMPLATE_BASE),
      m_session(session),
      m_currentPage(0),
      m_sideBitmap(nullptr),
      m_progress(nullptr),
      m_cancelled(0)
{
    for (int i = 0; i < kPageCount; i++)
        m_pages[i] = nullptr;
}

CWizardDlg::~CWizardDlg()
{
    if (m_progress != nullptr)
    {
        m_progress->DestroyWindow();
        delete m_progress;
    }
    for (int i = 0; i < kPageCount; i++)
    {
        if (m_pages[i] == nullptr)
            continue;
        // The windows went with the wizard's; this frees the control wrappers.
        m_pages[i]->EndDialog(0);
        delete m_pages[i];
    }
    if (m_sideBitmap != nullptr)
        ::DeleteObject(m_sideBitmap);
}

void CWizardDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
}

PageSwitches CWizardDlg::Switches() const
{
    PageSwitches switches = { Record().m_askPassword, Record().m_showReadme, Record().m_showLicense };
    return switches;
}

CWnd* CWizardDlg::PageControl(int page, int id)
{
    return m_pages[page] != nullptr ? m_pages[page]->GetDlgItem(id) : nullptr;
}

void CWizardDlg::ExpandPageText(int page, int id)
{
    CWnd* control = PageControl(page, id);
    if (control == nullptr)
        return;
    char text[kRowBufferSize];
    text[0] = 0;
    control->GetWindowTextA(text, kRowBufferSize);
    ReplaceEach(text, "%PRODUCT%", Record().m_product);
    ReplaceEach(text, "%VERSION%", Record().m_version);
    control->SetWindowTextA(text);
}

int CWizardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();

    m_sideBitmap = ::LoadBitmapA(AfxGetApp()->m_instance, MAKEINTRESOURCEA(IDB_SIDE));

    for (int k = 2; k <= 8; k++)
    {
        CDialog* page = new (std::nothrow) CDialog(m_templateBase + k, this);
        m_pages[k - 2] = page;
        if (page != nullptr)
            page->Create(m_templateBase + k, this);
    }

    // The title font stays in use by the pages for the life of the wizard.
    HWND titles[kPageCount];
    for (int i = 0; i < kPageCount; i++)
    {
        CWnd* title = PageControl(i, IDC_PAGE_TITLE);
        titles[i] = title != nullptr ? title->m_hwnd : nullptr;
    }
    HFONT titleFont = CreateTitleFont(titles, kPageCount, TitleHeight(m_pages[kPageWelcome]));
    for (int i = 0; i < kPageCount; i++)
        ::SendMessageA(titles[i], WM_SETFONT, (WPARAM)titleFont, 1);

    // Only the first placeholder of the caption is replaced.
    char caption[kRowBufferSize];
    caption[0] = 0;
    GetWindowTextA(caption, kRowBufferSize);
    ReplaceFirstWithin(caption, kRowBufferSize, 0, "%PRODUCT%", Record().m_product);
    SetWindowTextA(caption);

    ExpandPageText(kPageWelcome, IDC_PAGE_TEXT1);
    ExpandPageText(kPageWelcome, IDC_PAGE_TEXT2);
    char productVersion[kRowBufferSize];
    VekFormat(productVersion, sizeof productVersion, "%s %s", (const char*)Record().m_product,
              (const char*)Record().m_version);
    if (CWnd* control = PageControl(kPageWelcome, IDC_PRODUCT_VERSION))
        control->SetWindowTextA(productVersion);
    if (CWnd* control = PageControl(kPageWelcome, IDC_COMPANY))
        control->SetWindowTextA(Record().m_company);
    if (CWnd* control = PageControl(kPageWelcome, IDC_COPYRIGHT))
        control->SetWindowTextA(Record().m_copyright);

    if (Record().m_showReadme == 1)
        ShowText(kPageReadme, m_session.m_readmeText);
    if (Record().m_showLicense == 1)
        ShowText(kPageLicense, m_session.m_licenceText);

    if (Record().m_askPassword == 1)
    {
        if (CWnd* edit = PageControl(kPagePassword, IDC_PASSWORD))
            static_cast<CEdit*>(edit)->LimitText(kShortTextSize);
    }

    if (CWnd* edit = PageControl(kPageDestination, IDC_DESTINATION))
        static_cast<CEdit*>(edit)->LimitText(kShortTextSize);
    ExpandPageText(kPageDestination, IDC_PAGE_TEXT1);
    if (CWnd* edit = PageControl(kPageDestination, IDC_DESTINATION))
        edit->SetWindowTextA(Engine().m_destDir);
    if (m_session.m_scopeChoosable) {
        const int forUser = Engine().Scope().GetKind() == CInstallScope::kUser;
        for (int id = IDC_SCOPE_ALL_USERS; id <= IDC_SCOPE_JUST_ME; ++id) {
            if (CWnd* radio = PageControl(kPageDestination, id)) {
                static_cast<CButton*>(radio)->SetCheck((id == IDC_SCOPE_JUST_ME) == forUser ? BST_CHECKED : BST_UNCHECKED);
                radio->ShowWindow(SW_SHOW);
            }
        }
    }

    ExpandPageText(kPageReady, IDC_PAGE_TEXT1);
    ExpandPageText(kPageCompleted, IDC_PAGE_TEXT1);

    MakeRoomForPages(this, m_pages, kPageCount, ScreenDpi());
    m_currentPage = kPageWelcome;
    OnSize();
    if (m_pages[kPageWelcome] != nullptr)
        m_pages[kPageWelcome]->ShowWindow(SW_SHOW);
    if (CWnd* back = GetDlgItem(IDC_BACK))
        back->EnableWindow(0);
    if (CWnd* next = GetDlgItem(IDC_NEXT))
        next->SetFocus();
    return 0;
}

void CWizardDlg::DisplayFile(CDialog* page, int controlId)
{
    char* text = m_session.m_record.m_stream.NextTextBody(page != nullptr);
    CWnd* viewer = page != nullptr ? page->GetDlgItem(controlId) : nullptr;
    if (viewer != nullptr)
        viewer->SetWindowTextA(text != nullptr ? text : "");
    free(text);
}

void CWizardDlg::ShowText(int page, const CString& text)
{
    if (CWnd* viewer = PageControl(page, IDC_VIEWER))
        viewer->SetWindowTextA(text);
}

void CWizardDlg::OnSize()
{
    CDialog* page = m_pages[m_currentPage];
    if (page == nullptr || page->m_hwnd == nullptr)
        return;
    const int dpi = ScreenDpi();
    ::SetWindowPos(page->m_hwnd, nullptr, Scaled(kPageLeft, dpi), Scaled(kPageTop, dpi), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
    page->SetFocus();
    // The dialog selects the whole text of an edit that gets the focus; a
    // text to read (the readme and licence pages' viewer) opens with the
    // caret at its start and nothing selected. Other pages have no viewer.
    ::SendMessageA(::GetDlgItem(page->m_hwnd, IDC_VIEWER), EM_SETSEL, 0, 0);
}

void CWizardDlg::OnPaint()
{
    CPaintDC dc(this);
    if (m_sideBitmap == nullptr)
        return;
    CDC* memory = dc.CreateCompatibleDC();
    if (memory == nullptr)
        return;
    BITMAP size;
    memset(&size, 0, sizeof size);
    ::GetObjectA(m_sideBitmap, sizeof size, &size);
    HGDIOBJ previous = ::SelectObject(memory->m_hdc, m_sideBitmap);
    const int dpi = ScreenDpi();
    if (dpi == kBaseDpi)
    {
        dc.BitBlt(kStripLeft, kStripTop, size.bmWidth, kStripRows, memory, 0, 0, SRCCOPY);
    }
    else
    {
        // Resampled, each screen pixel a blend of the picture's pixels under
        // it, rather than some pixels doubled and others not.
        const int previousMode = ::SetStretchBltMode(dc.m_hdc, HALFTONE);
        POINT previousOrigin;
        ::SetBrushOrgEx(dc.m_hdc, 0, 0, &previousOrigin);
        dc.StretchBlt(Scaled(kStripLeft, dpi), Scaled(kStripTop, dpi), Scaled(size.bmWidth, dpi),
                      Scaled(kStripRows, dpi), memory, 0, 0, size.bmWidth, kStripRows, SRCCOPY);
        ::SetBrushOrgEx(dc.m_hdc, previousOrigin.x, previousOrigin.y, nullptr);
        ::SetStretchBltMode(dc.m_hdc, previousMode);
    }
    ::SelectObject(memory->m_hdc, previous);
    delete memory;
}

void CWizardDlg::ShowPage(int page)
{
    if (m_pages[m_currentPage] != nullptr)
        m_pages[m_currentPage]->ShowWindow(SW_HIDE);
    m_currentPage = page;
    OnSize();
    if (m_pages[page] != nullptr)
        m_pages[page]->ShowWindow(SW_SHOW);
}

void CWizardDlg::OnOK()
{
    // Only the current page's entry is read.
    PageEntries entries = { 0, "" };
    char password[kShortTextSize];
    password[0] = 0;
    if (m_currentPage == kPageLicense)
    {
        if (CWnd* box = PageControl(kPageLicense, IDC_ACCEPT_LICENSE))
            entries.licenseAccepted = static_cast<CButton*>(box)->GetCheck() == BST_CHECKED;
    }
    if (m_currentPage == kPagePassword)
    {
        if (CWnd* edit = PageControl(kPagePassword, IDC_PASSWORD))
            edit->GetWindowTextA(password, sizeof password);
        entries.password = password;
    }

    // A destination that can never work is refused here, before anything is
    // written; the run itself makes the directory.
    if (m_currentPage == kPageDestination && !DestinationAccepted())
        return;

    const NextDecision decision = DecideNext(m_currentPage, Switches(), entries, Record().m_passwordCheck);
    // The typed password is needed only for the check.
    SecureZeroMemory(password, sizeof password);
    switch (decision.action)
    {
    case kNextRefuseLicense:
        MessageBoxA("You must accept the license conditions before installing this product!", kInstallCaption,
                    MB_ICONWARNING | MB_OK);
        break;
    case kNextRefusePassword:
        MessageBoxA("Please specify a valid password!", "Password", MB_ICONWARNING | MB_OK);
        break;
    case kNextShowPage:
        ShowPage(decision.page);
        if (CWnd* back = GetDlgItem(IDC_BACK))
            back->EnableWindow(1);
        break;
    case kNextInstall:
        ShowWindow(SW_HIDE);
        if (!RunInstallation()) {
            DestroyWindow();
            ::PostQuitMessage(0);
            break;
        }
        ShowPage(decision.page);
        if (CWnd* back = GetDlgItem(IDC_BACK))
            back->EnableWindow(0);
        if (CWnd* next = GetDlgItem(IDC_NEXT))
            next->SetWindowTextA("&Finish");
        ShowWindow(SW_SHOW);
        break;
    case kNextFinish:
        ::PostQuitMessage(0);
        break;
    }
}

int CWizardDlg::DestinationAccepted()
{
    char destination[kRowBufferSize];
    destination[0] = 0;
    if (CWnd* edit = PageControl(kPageDestination, IDC_DESTINATION))
        edit->GetWindowTextA(destination, kRowBufferSize);
    if (!ScopeAccepted(destination))
        return 0;
    const DestinationProblem problem = CheckDestination(destination, 0);
    if (problem == kDestinationUsable)
        return 1;
    char text[kRowBufferSize + 200];
    VekFormat(text, sizeof text, "The destination directory \"%s\" cannot be used: %s.\n\nPlease enter another one.",
              destination, DestinationProblemText(problem));
    MessageBoxA(text, kInstallCaption, MB_ICONWARNING | MB_OK);
    return 0;
}

int CWizardDlg::ScopeAccepted(char* destination)
{
    CWnd* justMe = PageControl(kPageDestination, IDC_SCOPE_JUST_ME);
    if (!m_session.m_scopeChoosable || justMe == nullptr)
        return 1;
    const int forUser = static_cast<CButton*>(justMe)->GetCheck() == BST_CHECKED;
    const int wasUser = Engine().Scope().GetKind() == CInstallScope::kUser;
    if (forUser == wasUser)
        return 1;
    if (!forUser && !PlatIsElevated()) {
        // Every user's installation needs administrator rights: the installer
        // starts again with them, told the choice, and this one ends with it.
        const char* line = AfxGetApp()->m_commandLine;
        CString again(line != nullptr ? line : "");
        if (!again.IsEmpty())
            again += " ";
        again += "/ALLUSERS";
        uint32_t code;
        if (!PlatRunElevated(again, &code)) {
            MessageBoxA(kAllUsersRefusedText, kInstallCaption, MB_ICONWARNING | MB_OK);
            return 0;
        }
        AfxGetApp()->m_exitCode = static_cast<int>(code);
        DestroyWindow();
        ::PostQuitMessage(0);
        return 0;
    }
    // The other scope's destination, unless the user typed one of their own.
    const int offered = VekEqualNoCase(destination, Engine().m_destDir);
    m_session.Prepare(forUser ? CInstallScope::User() : CInstallScope::AllUsers());
    if (offered) {
        VekFormat(destination, kRowBufferSize, "%s", static_cast<const char*>(Engine().m_destDir));
        if (CWnd* edit = PageControl(kPageDestination, IDC_DESTINATION))
            edit->SetWindowTextA(destination);
    }
    return 1;
}

void CWizardDlg::OnBack()
{
    if (m_currentPage <= kPageWelcome)
        return;
    ShowPage(PageBefore(m_currentPage, Switches()));
    if (m_currentPage == kPageWelcome)
    {
        if (CWnd* back = GetDlgItem(IDC_BACK))
            back->EnableWindow(0);
    }
}

void CWizardDlg::OnCancel()
{
    if (MessageBoxA("Do you want to abort this installation ?", kInstallCaption, MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // Once the installation has run, a cancel only ends the program.
    m_cancelled = m_currentPage < kPageCompleted;
    CDiagnosticLog::Write(m_cancelled ? "cancelled by the user" : "closed by the user after the installation");
    DestroyWindow();
    ::PostQuitMessage(0);
}

int CWizardDlg::RunInstallation()
{
    // The user's last word on the destination.
    char destination[kRowBufferSize];
    destination[0] = 0;
    CWnd* edit = PageControl(kPageDestination, IDC_DESTINATION);
    if (edit != nullptr)
        edit->GetWindowTextA(destination, kRowBufferSize);

    // Without a progress window the run goes on all the same.
    if (m_progress == nullptr)
        m_progress = new (std::nothrow) CProgressDlg(kProgressIds, nullptr);
    int shown = 0;
    if (m_progress != nullptr && m_progress->Create(m_templateBase + 9, nullptr) == 1)
    {
        m_progress->AddCancelButton();
        m_progress->ShowWindow(SW_SHOW);
        // Painted once now: no message is handled until the run is over, and
        // without this the bar's frame would never be drawn.
        m_progress->UpdateWindow();
        shown = 1;
    }
    CProgressWindow window(m_progress, shown);
    // Files the commit replaces that other programs hold: the user decides.
    CInUseDlg inUse(shown ? m_progress : nullptr);
    Engine().m_inUseQuestion = &inUse;
    const int installed =
        Engine().RunInstallation(edit != nullptr ? destination : nullptr, shown ? &window : nullptr, kRunPauseMs);
    Engine().m_inUseQuestion = nullptr;
    if (!installed && Engine().m_runFailure == RunFailure::InUse) {
        // The user's Cancel: rolled back, nothing to tell.
        return 0;
    }
    if (installed && Engine().m_restartNeeded)
        ShowRestartNeeded();
    if (!installed) {
        char text[kRowBufferSize + 300];
        FormatRollback(Engine(), text, sizeof text);
        const int cancelled = Engine().m_runFailure == RunFailure::Cancelled;
        MessageBoxA(text, kInstallCaption, cancelled ? MB_ICONINFORMATION | MB_OK : MB_ICONERROR | MB_OK);
        return 0;
    }
    ReportFailures();
    // The completed page names the configuration files kept as the user had them.
    if (CWnd* control = PageControl(kPageCompleted, IDC_PAGE_TEXT3)) {
        CString kept;
        AppendKeptConfigs(kept, Engine().m_keptConfigs, "\n");
        control->SetWindowTextA(kept);
    }
    return 1;
}

void CWizardDlg::ShowRestartNeeded()
{
    CWnd* text = PageControl(kPageCompleted, IDC_PAGE_TEXT1);
    if (text == nullptr)
        return;
    char line[kLogLineSize + 80];
    text->GetWindowTextA(line, kLogLineSize);
    strcat(line, " ");
    strcat(line, kRestartNeededText);
    text->SetWindowTextA(line);
}

void CWizardDlg::ReportFailures()
{
    const CInstallJournal& journal = Engine().m_journal;
    const int count = journal.GetFailureCount();
    if (count == 0)
        return;
    char line[64];
    CString text(count == 1 ? kOneFailedText : kSomeFailedText);
    for (int i = 0; i < count && i < kFailuresNamed; i++)
    {
        text += "\n";
        AppendFailure(text, journal.GetFailureKind(i), journal.GetFailurePath(i));
    }
    if (count > kFailuresNamed)
    {
        VekFormat(line, sizeof line, kMoreFailedFormat, count - kFailuresNamed);
        text += line;
    }
    VekFormat(line, sizeof line, kFailedInAllFormat, count, count == 1 ? "" : "s");
    if (count > 1)
        text += line;
    MessageBoxA(text, kInstallCaption, MB_ICONWARNING | MB_OK);
}

int CWizardDlg::LoadProject()
{
    return m_session.m_record.LoadProject();
}

int CWizardDlg::ReplaceMacro(char* text)
{
    return Engine().ReplaceMacro(text, kRowBufferSize);
}

void CWizardDlg::BuildPath(char* path)
{
    ::BuildPath(path);
}

int CWizardDlg::CopyCompressedFile(char* row)
{
    return Engine().CopyCompressedFile(row);
}

int CWizardDlg::CopyFileA(char* path)
{
    return Engine().CopyFileA(path);
}
