// CProgressDlg on a real window: centring, the percentage text and the bar
// that SetPosition paints straight into the frame, with the template and ids
// of each program.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ProgressDlg.h"

// Each program's ids, as it hands them to the dialog. Both headers name the
// same five ids, so the first set is taken before the second is read.
#include "uninstaller/resource.h"
const CProgressDlgIds kZapremIds = {
    IDD_PROGRESS, IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_FRAME, IDC_PROGRESS_PERCENT
};
#undef IDD_PROGRESS
#undef IDC_PROGRESS_LINE1
#undef IDC_PROGRESS_LINE2
#undef IDC_PROGRESS_FRAME
#undef IDC_PROGRESS_PERCENT
#include "stub/resource.h"
const CProgressDlgIds kStubIds = {
    IDD_PROGRESS, IDC_PROGRESS_LINE1, IDC_PROGRESS_LINE2, IDC_PROGRESS_FRAME, IDC_PROGRESS_PERCENT
};

namespace {

const COLORREF kBar = RGB(0, 0, 200);

void Pump()
{
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); i++)
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string Text(HWND dialog, int id)
{
    char buffer[64] = "Overwrite Me";
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

class ProgressDialog : public testing::TestWithParam<CProgressDlgIds>
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, m_dialog.Create(GetParam().templateId, nullptr));
        m_dialog.ShowWindow(SW_SHOW);
        // Every pending paint is done before the bar is drawn, so nothing
        // painted later can hide what SetPosition drew.
        UpdateWindow(m_dialog.m_hwnd);
        Pump();
        m_frame = GetDlgItem(m_dialog.m_hwnd, GetParam().barFrame);
        ASSERT_NE(nullptr, m_frame);
        RECT r;
        GetWindowRect(m_frame, &r);
        m_width = r.right - r.left;
        m_height = r.bottom - r.top;
        ASSERT_GT(m_width, 10);
        ASSERT_GT(m_height, 4);
    }
    void TearDown() override
    {
        if (m_dialog.m_hwnd)
            m_dialog.DestroyWindow();
    }

    bool BlueAt(int x, int y)
    {
        HDC dc = GetDC(m_frame);
        COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(m_frame, dc);
        return c == kBar;
    }
    // Columns of the frame row y that carry the bar colour.
    int BlueColumns(int y)
    {
        HDC dc = GetDC(m_frame);
        int n = 0;
        for (int x = 0; x < m_width; x++)
            n += GetPixel(dc, x, y) == kBar;
        ReleaseDC(m_frame, dc);
        return n;
    }

    CProgressDlg m_dialog{GetParam()};
    HWND m_frame = nullptr;
    int m_width = 0;
    int m_height = 0;
};

TEST_P(ProgressDialog, IsCentredAndShowsTheTemplateTextsUntilTheFirstPosition)
{
    RECT r;
    GetWindowRect(m_dialog.m_hwnd, &r);
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2, r.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, r.top);
    char caption[64] = "";
    GetWindowTextA(m_dialog.m_hwnd, caption, sizeof caption);
    EXPECT_STREQ("Installing", caption);
    EXPECT_EQ("Text", Text(m_dialog.m_hwnd, GetParam().firstLine));
    EXPECT_EQ("Text", Text(m_dialog.m_hwnd, GetParam().secondLine));
    EXPECT_EQ("100%", Text(m_dialog.m_hwnd, GetParam().percentage));
    EXPECT_EQ(0, BlueColumns(m_height / 2));
}

// A path too long for the second line loses its middle to an ellipsis when
// drawn, so that its drive and file name stay in sight; the text itself
// stays whole.
TEST_P(ProgressDialog, SecondLineShortensALongPathInTheMiddle)
{
    HWND line = GetDlgItem(m_dialog.m_hwnd, GetParam().secondLine);
    ASSERT_NE(nullptr, line);
    EXPECT_EQ(SS_PATHELLIPSIS, GetWindowLongA(line, GWL_STYLE) & SS_ELLIPSISMASK);
    const std::string path = "C:\\Program Files\\" + std::string(40, 'd') + "\\deeper\\README.TXT";
    ASSERT_TRUE(SetWindowTextA(line, path.c_str()));
    UpdateWindow(line);
    char back[128] = "";
    GetWindowTextA(line, back, sizeof back);
    EXPECT_EQ(path, back);
}

TEST_P(ProgressDialog, PercentageIsTruncated)
{
    const struct { int position, total; const char* text; } cases[] = {
        { 0, 5, "0%" }, { 1, 3, "33%" }, { 2, 3, "66%" }, { 1, 2, "50%" }, { 7, 7, "100%" }, { 0, 1, "0%" },
    };
    for (const auto& c : cases)
    {
        m_dialog.SetPosition(c.position, c.total);
        EXPECT_EQ(c.text, Text(m_dialog.m_hwnd, GetParam().percentage)) << c.position << " of " << c.total;
    }
}

TEST_P(ProgressDialog, NoBarAtZero)
{
    m_dialog.SetPosition(0, 4);
    for (int y = 0; y < m_height; y++)
        EXPECT_EQ(0, BlueColumns(y)) << "row " << y;
}

// The full bar fills the frame's inside exactly: the one-pixel black border
// stays, nothing inside it is left out.
TEST_P(ProgressDialog, FullBarFillsTheInsideOfTheFrame)
{
    m_dialog.SetPosition(3, 3);
    for (int y = 1; y <= m_height - 2; y++)
    {
        EXPECT_FALSE(BlueAt(0, y)) << "row " << y;
        EXPECT_TRUE(BlueAt(1, y)) << "row " << y;
        EXPECT_TRUE(BlueAt(m_width - 2, y)) << "row " << y;
        EXPECT_FALSE(BlueAt(m_width - 1, y)) << "row " << y;
    }
    EXPECT_EQ(0, BlueColumns(0));
    EXPECT_EQ(0, BlueColumns(m_height - 1));
    EXPECT_EQ(m_width - 2, BlueColumns(m_height / 2));
}

TEST_P(ProgressDialog, HalfBarEndsHalfWayAndASmallerPositionErasesNothing)
{
    m_dialog.SetPosition(1, 2);
    const int half = (m_width - 1) / 2;   // first column not painted
    EXPECT_TRUE(BlueAt(half - 1, m_height / 2));
    EXPECT_FALSE(BlueAt(half, m_height / 2));
    EXPECT_EQ(half - 1, BlueColumns(m_height / 2));

    m_dialog.SetPosition(1, 10);
    EXPECT_EQ("10%", Text(m_dialog.m_hwnd, GetParam().percentage));
    EXPECT_EQ(half - 1, BlueColumns(m_height / 2));
}

INSTANTIATE_TEST_SUITE_P(Stub, ProgressDialog, testing::Values(kStubIds));
INSTANTIATE_TEST_SUITE_P(Zaprem, ProgressDialog, testing::Values(kZapremIds));

TEST(ProgressDialogWithoutWindow, SetPositionDoesNothing)
{
    CProgressDlg dialog(kStubIds);
    dialog.SetPosition(1, 2);
    dialog.SetPosition(2, 2);
    EXPECT_EQ(nullptr, dialog.m_hwnd);
    EXPECT_EQ(0, dialog.m_controls.GetSize());
}

}  // namespace
