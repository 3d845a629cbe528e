#include "engine/ui/ProgressDlg.h"

#include "framework/Format.h"
#include "framework/WinApp.h"

// No handler of its own: everything goes to the CDialog rows.
VEK_BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
VEK_END_MESSAGE_MAP()

// The window is made by Create, from the template and with the parent that
// the caller gives there.
CProgressDlg::CProgressDlg(const CProgressDlgIds& ids, CWnd* parent)
    : CDialog(ids.templateId, parent), m_ids(ids), m_cancelPressed(0)
{
}

CProgressDlg::~CProgressDlg()
{
}

void CProgressDlg::DoDataExchange(CDataExchange* exchange)
{
    CDialog::DoDataExchange(exchange);
}

int CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return 1;
}

void CProgressDlg::SetPosition(int position, int total)
{
    if (m_hwnd == nullptr)
        return;
    CWnd* frame = GetDlgItem(m_ids.barFrame);
    if (frame == nullptr)
        return;
    HDC dc = ::GetDC(frame->m_hwnd);

    char text[16];
    VekFormat(text, sizeof text, "%u%%", (unsigned)(position * 100 / total));
    CWnd* percentage = GetDlgItem(m_ids.percentage);
    if (percentage != nullptr)
        percentage->SetWindowTextA(text);

    // The window rectangle is the frame's outer size, border included; the
    // bar stays inside the one-pixel black border.
    CRect outer;
    frame->GetWindowRect(outer);
    int w = outer.Width();
    int h = outer.Height();
    int right = (w - 2) * position / total;

    // At the start the bar is empty (right 0 or 1): the platform would paint
    // an inverted rectangle over the frame's left border.
    if (right > 1)
    {
        LOGBRUSH description = { BS_SOLID, RGB(0, 0, 200), 0 };
        HBRUSH brush = ::CreateBrushIndirect(&description);
        RECT bar = { 1, 1, right, h - 2 };
        ::FillRect(dc, &bar, brush);
        ::DeleteObject(brush);
    }
    ::ReleaseDC(frame->m_hwnd, dc);
}

void CProgressDlg::AddCancelButton()
{
    // Dialog units, in the template's font: centred below the bar.
    RECT button = {82, 49, 132, 63};
    ::MapDialogRect(m_hwnd, &button);
    HWND control = ::CreateWindowExA(0, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_CHILD | WS_VISIBLE,
                                     button.left, button.top, button.right - button.left,
                                     button.bottom - button.top, m_hwnd, reinterpret_cast<HMENU>(IDCANCEL),
                                     VekGetInstance(), nullptr);
    ::SendMessageA(control, WM_SETFONT, ::SendMessageA(m_hwnd, WM_GETFONT, 0, 0), 0);
    // The client area ends as far below the button as the bar's top is
    // below the second line.
    RECT client, frame;
    ::GetClientRect(m_hwnd, &client);
    ::GetWindowRect(m_hwnd, &frame);
    RECT margin = {0, 0, 0, 6};
    ::MapDialogRect(m_hwnd, &margin);
    const int grow = button.bottom + margin.bottom - client.bottom;
    ::SetWindowPos(m_hwnd, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top + grow,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();
}

int CProgressDlg::PollCancel()
{
    MSG message;
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A quit belongs to the caller's own loop.
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (!::IsDialogMessageA(m_hwnd, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
    }
    const int pressed = m_cancelPressed;
    m_cancelPressed = 0;
    return pressed;
}

void CProgressDlg::EnableCancel(int enable)
{
    ::EnableWindow(::GetDlgItem(m_hwnd, IDCANCEL), enable);
}

void CProgressDlg::OnCancel()
{
    // A press while the button is disabled (Esc, the close box) counts for
    // nothing.
    m_cancelPressed = ::IsWindowEnabled(::GetDlgItem(m_hwnd, IDCANCEL));
}
