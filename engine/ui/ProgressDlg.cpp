#include "engine/ui/ProgressDlg.h"

#include "framework/Format.h"

// No handler of its own: everything goes to the CDialog rows.
VEK_BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
VEK_END_MESSAGE_MAP()

// The window is made by Create, from the template and with the parent that
// the caller gives there.
CProgressDlg::CProgressDlg(const CProgressDlgIds& ids, CWnd* parent)
    : CDialog(ids.templateId, parent), m_ids(ids)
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
