// The wizard at a screen DPI other than 96 (run-at-dpi sets Wine's LogPixels
// for the run and names it in DPI_TEST_DPI). The stub declares itself
// DPI-aware, so the system no longer stretches it: the dialog templates grow
// with their font, and what the wizard places and draws itself must follow.
// The templates' font need not grow as the DPI does (a bitmap face stops at
// some size) while the picture and the pages' place do, so the wizard must
// make room for them. Checked on every page: each control lies inside its
// page, each page inside the wizard's client area and above the line over
// the buttons, the buttons below that line, no static or button text is cut
// (measured in the control's font against its client rectangle), and the
// picture covers its place, the 96-DPI one scaled, above the line.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "E2ePassword.h"
#include "GuiDriver.h"
#include "Wizard.h"
#include "stub/TitleFont.h"

using namespace gd;

namespace {

const char kHostBuild[] = ONDRIX_HOST_BUILD;
const int kIdNext = 102;
// The frame's line over the buttons and a page's title share their id.
const int kIdLine = 202;
const int kIdTitle = 202;

// The DPI run-at-dpi has set.
int ExpectedDpi()
{
    char text[16] = "";
    const DWORD n = GetEnvironmentVariableA("DPI_TEST_DPI", text, sizeof text);
    return n > 0 && n < sizeof text ? atoi(text) : 0;
}
const int kDpi = ExpectedDpi();

int Scaled(int pixels) { return MulDiv(pixels, kDpi, 96); }

// This program measures in real pixels too, not in the 96-DPI ones the
// system would show a program that does not say it is DPI-aware.
const bool g_aware = SetProcessDPIAware() != 0;

// The fonts the controls use, made here as the dialog manager and the
// wizard make them (a font handle does not cross processes).
HFONT TemplateFont(const char* face, int dpi = 0)
{
    LOGFONTA f = {};
    HDC screen = GetDC(nullptr);
    f.lfHeight = -MulDiv(8, dpi ? dpi : GetDeviceCaps(screen, LOGPIXELSY), 72);
    ReleaseDC(nullptr, screen);
    f.lfWeight = FW_NORMAL;
    f.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(f.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&f);
}

int AverageWidth(HFONT font)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    GetTextExtentPoint32A(dc, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return (size.cx / 26 + 1) / 2;
}

// The page titles of the wizard, pages 0 to 6.
std::vector<HWND> Titles(HWND wizard)
{
    std::vector<HWND> titles(kCompleted + 1, nullptr);
    for (HWND c : Children(wizard)) {
        const int index = PageIndex(c);
        if (ClassOf(c) == "#32770" && index >= 0 && index <= kCompleted)
            titles[index] = Child(c, kIdTitle);
    }
    return titles;
}

// The title grows as the page font's characters do from 96 DPI (26 there);
// the wizard's own routine then makes it lower where a title would not fit.
HFONT TitleFont(HWND wizard)
{
    HFONT now = TemplateFont("Helv"), atBase = TemplateFont("Helv", 96);
    const int height = MulDiv(26, AverageWidth(now), AverageWidth(atBase));
    DeleteObject(now);
    DeleteObject(atBase);
    const std::vector<HWND> titles = Titles(wizard);
    return CreateTitleFont(titles.data(), (int)titles.size(), height);
}

RECT RectIn(HWND window, HWND parent)
{
    RECT r;
    GetWindowRect(window, &r);
    MapWindowPoints(nullptr, parent, (POINT*)&r, 2);
    return r;
}

bool Inside(const RECT& inner, const RECT& outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Show(const RECT& r)
{
    char text[80];
    snprintf(text, sizeof text, "(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
    return text;
}

// Static texts wrap as the control draws them; buttons keep one line, and a
// check box's text starts after its box.
void ExpectTextFits(HWND control, HFONT font)
{
    const std::string cls = ClassOf(control);
    const LONG style = GetWindowLongA(control, GWL_STYLE);
    const std::string text = TextOf(control);
    // Edits scroll their text; only statics and buttons must show it whole.
    if (text.empty() || (cls != "Static" && cls != "Button"))
        return;
    RECT client;
    GetClientRect(control, &client);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    RECT need = { 0, 0, client.right, 0 };
    int room = client.right;
    if (cls == "Static") {
        const LONG kind = style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT) {
            SelectObject(dc, old);
            DeleteDC(dc);
            return;
        }
        DrawTextA(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
    } else {
        const LONG kind = style & BS_TYPEMASK;
        if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX)
            room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        else
            room -= 2 * GetSystemMetrics(SM_CXEDGE);
        need.right = 0;
        DrawTextA(dc, text.c_str(), -1, &need, DT_CALCRECT | DT_SINGLELINE);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_LE(need.right, room) << cls << " " << IdOf(control) << " \"" << text << "\" is cut at the side";
    EXPECT_LE(need.bottom, client.bottom) << cls << " " << IdOf(control) << " \"" << text
                                          << "\" is cut below";
}

void ExpectPageFits(HWND wizard, HWND page, HFONT pageFont, HFONT titleFont)
{
    RECT client;
    GetClientRect(wizard, &client);
    const RECT pageRect = RectIn(page, wizard);
    EXPECT_TRUE(Inside(pageRect, client)) << "page " << Show(pageRect) << " client " << Show(client);
    if (HWND line = Child(wizard, kIdLine)) {
        EXPECT_LE(pageRect.bottom, RectIn(line, wizard).top) << "the page reaches over the line";
    }
    RECT pageClient;
    GetClientRect(page, &pageClient);
    for (HWND c : Children(page)) {
        SCOPED_TRACE(IdOf(c));
        const RECT r = RectIn(c, page);
        EXPECT_TRUE(Inside(r, pageClient)) << "control " << IdOf(c) << " " << Show(r) << " page "
                                           << Show(pageClient);
        ExpectTextFits(c, IdOf(c) == kIdTitle ? titleFont : pageFont);
    }
}

// What the screen shows in a part of the wizard's client area.
std::vector<COLORREF> Grab(HWND wizard, const RECT& area)
{
    std::vector<COLORREF> pixels;
    for (uint32_t p : GrabClientArea(wizard, area))
        pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    return pixels;
}

// The picture's place: (5, 5), 122 x 275 at 96 DPI, scaled (at 144 DPI
// (7, 7), 183 x 412), above the line over the buttons. Every pixel of it that
// no child window covers shows the picture, none the dialog's background; the
// column to its right and the row below it are background again.
void ExpectPictureCovers(HWND wizard)
{
    ASSERT_TRUE(Sync(wizard));
    InvalidateRect(wizard, nullptr, TRUE);
    UpdateWindow(wizard);
    ASSERT_TRUE(Sync(wizard));
    const RECT place = { Scaled(5), Scaled(5), Scaled(5) + Scaled(122), Scaled(5) + Scaled(275) };
    RECT client;
    GetClientRect(wizard, &client);
    ASSERT_TRUE(Inside(place, client)) << Show(place) << " " << Show(client);
    HWND line = Child(wizard, kIdLine);
    ASSERT_TRUE(line != nullptr);
    EXPECT_LE(place.bottom, RectIn(line, wizard).top) << "the picture reaches over the line";
    std::vector<RECT> covers;
    for (HWND c : Children(wizard))
        if (IsWindowVisible(c))
            covers.push_back(RectIn(c, wizard));
    const RECT around = { place.left - 1, place.top - 1, place.right + 1, place.bottom + 1 };
    const std::vector<COLORREF> pixels = Grab(wizard, around);
    const int w = around.right - around.left;
    const COLORREF background = GetSysColor(COLOR_BTNFACE);
    int bare = 0, picture = 0, spilled = 0, edge = 0;
    for (int y = around.top; y < around.bottom; y++)
        for (int x = around.left; x < around.right; x++) {
            const POINT pt = { x, y };
            bool covered = false;
            for (const RECT& r : covers)
                covered = covered || PtInRect(&r, pt);
            if (covered)
                continue;
            const COLORREF c = pixels[(size_t)(y - around.top) * w + (x - around.left)];
            if (PtInRect(&place, pt)) {
                picture++;
                bare += c == background;
            } else {
                edge++;
                spilled += c != background;
            }
        }
    EXPECT_GT(picture, Scaled(122) * Scaled(200)) << "most of the place is seen";
    EXPECT_EQ(0, bare) << "pixels of the place the picture leaves bare";
    EXPECT_EQ(0, spilled) << "of " << edge << " pixels around the place, painted";
}

TEST(Dpi, TheScreenIsAtTheDpiSet)
{
    ASSERT_TRUE(g_aware);
    ASSERT_GT(kDpi, 0) << "DPI_TEST_DPI is not set";
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(kDpi, GetDeviceCaps(screen, LOGPIXELSY)) << "run-at-dpi did not reach Wine";
    ReleaseDC(nullptr, screen);
}

TEST(Dpi, EveryPageFitsNoTextIsCutAndThePictureCoversItsPlace)
{
    const std::string dir = TempDir() + "\\dpi_test";
    RemoveTree(dir);
    ASSERT_TRUE(MakeDirs(dir));
    std::string stub, package;
    ASSERT_TRUE(ReadFileBytes(WinePath(STUB_EXE), &stub));
    ASSERT_TRUE(WriteFileBytes(dir + "\\stub.exe", stub));
    // Every page, and again with the destination page's choice of scope.
    for (const char* fixture : {"flags-111.1", "either-111.1"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadFileBytes(std::string(kHostBuild) + "\\fixtures\\e2e\\" + fixture, &package));
        ASSERT_TRUE(WriteFileBytes(dir + "\\install.1", package));
        Process p;
        ASSERT_TRUE(p.Start(Quote(dir + "\\stub.exe"), dir));
        WizardState s;
        ASSERT_TRUE(WaitPage(p, kWelcome, &s));

        HFONT frameFont = TemplateFont("MS Sans Serif");
        HFONT pageFont = TemplateFont("Helv");
        HFONT titleFont = TitleFont(s.wizard);

        // The frame's own buttons and line.
        RECT client;
        GetClientRect(s.wizard, &client);
        HWND line = Child(s.wizard, kIdLine);
        ASSERT_TRUE(line != nullptr);
        const RECT lineRect = RectIn(line, s.wizard);
        printf("at %d DPI: client %s, page %s, line %s\n", kDpi, Show(client).c_str(),
               Show(RectIn(s.page, s.wizard)).c_str(), Show(lineRect).c_str());
        for (HWND c : Children(s.wizard)) {
            if (ClassOf(c) == "#32770")
                continue;
            const RECT r = RectIn(c, s.wizard);
            EXPECT_TRUE(Inside(r, client)) << IdOf(c) << " " << Show(r) << " client " << Show(client);
            if (ClassOf(c) == "Button") {
                printf("  button %d %s\n", IdOf(c), Show(r).c_str());
                EXPECT_GE(r.top, lineRect.bottom) << "button " << IdOf(c) << " reaches over the line";
            }
            ExpectTextFits(c, frameFont);
        }
        // The page's place follows the DPI.
        const RECT first = RectIn(s.page, s.wizard);
        EXPECT_EQ(Scaled(135), first.left);
        EXPECT_EQ(Scaled(5), first.top);
        ExpectPictureCovers(s.wizard);

        // Every page as it is shown; the completed page, shown only after an
        // installation, is measured where the others stand.
        for (int page = kWelcome; page <= kReady; page++) {
            SCOPED_TRACE(PageName(page));
            if (page > kWelcome) {
                if (s.index == kPassword) {
                    ASSERT_TRUE(SetText(s.page, 240, kE2ePassword));
                }
                if (s.index == kLicense) {
                    ASSERT_TRUE(SetCheck(s.page, 239, true));
                }
                ASSERT_TRUE(Click(s.wizard, kIdNext));
                ASSERT_TRUE(WaitPage(p, page, &s));
            }
            ExpectPageFits(s.wizard, s.page, pageFont, titleFont);
            if (s.index == kDestination) {
                // The two choices of scope, one of them chosen.
                const bool either = std::string(fixture) == "either-111.1";
                EXPECT_EQ(either, IsControlVisible(s.page, 222));
                EXPECT_EQ(either, IsControlVisible(s.page, 223));
                if (either)
                    EXPECT_EQ(1, (GetCheck(s.page, 222) == BST_CHECKED) + (GetCheck(s.page, 223) == BST_CHECKED));
            }
        }
        for (HWND c : Children(s.wizard)) {
            if (ClassOf(c) != "#32770" || PageIndex(c) != kCompleted)
                continue;
            SCOPED_TRACE("completed");
            RECT r;
            GetWindowRect(c, &r);
            const RECT at = { first.left, first.top, first.left + r.right - r.left, first.top + r.bottom - r.top };
            EXPECT_TRUE(Inside(at, client)) << Show(at);
            RECT pageClient;
            GetClientRect(c, &pageClient);
            for (HWND control : Children(c)) {
                EXPECT_TRUE(Inside(RectIn(control, c), pageClient)) << IdOf(control);
                ExpectTextFits(control, IdOf(control) == kIdTitle ? titleFont : pageFont);
            }
        }
        EXPECT_TRUE(CancelYes(p));
        DeleteObject(frameFont);
        DeleteObject(pageFont);
        DeleteObject(titleFont);
    }
    RemoveTree(dir);
}

// In a prefix with only the fonts a user has (run-at-dpi with PLAIN_FONTS)
// as in one with the screenshots' fonts: every title, measured in the font
// the wizard makes, fits its control on one line, and the title the wizard
// shows on each page is drawn that wide: not wrapped, not cut.
TEST(TitleFont, EveryTitleFitsAndIsDrawnWhole)
{
    const std::string dir = TempDir() + "\\dpi_title";
    RemoveTree(dir);
    ASSERT_TRUE(MakeDirs(dir));
    std::string stub, package;
    ASSERT_TRUE(ReadFileBytes(WinePath(STUB_EXE), &stub));
    ASSERT_TRUE(ReadFileBytes(std::string(kHostBuild) + "\\fixtures\\e2e\\flags-111.1", &package));
    ASSERT_TRUE(WriteFileBytes(dir + "\\stub.exe", stub));
    ASSERT_TRUE(WriteFileBytes(dir + "\\install.1", package));
    {
        Process p;
        ASSERT_TRUE(p.Start(Quote(dir + "\\stub.exe"), dir));
        WizardState s;
        ASSERT_TRUE(WaitPage(p, kWelcome, &s));
        HFONT font = TitleFont(s.wizard);
        ASSERT_TRUE(font != nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        char face[LF_FACESIZE] = "";
        GetTextFaceA(dc, sizeof face, face);
        printf("at %d DPI the titles are drawn in %s\n", kDpi, face);
        std::vector<int> widths;
        for (HWND title : Titles(s.wizard)) {
            ASSERT_TRUE(title != nullptr);
            const std::string text = TextOf(title);
            SIZE need = {};
            GetTextExtentPoint32A(dc, text.c_str(), (int)text.size(), &need);
            RECT room;
            GetClientRect(title, &room);
            printf("  \"%s\": %ld of %ld pixels\n", text.c_str(), need.cx, room.right);
            EXPECT_GT(need.cx, 0) << text;
            EXPECT_LE(need.cx, room.right) << "\"" << text << "\" is wider than its control";
            EXPECT_LE(need.cy, room.bottom) << "\"" << text << "\" is higher than its control";
            widths.push_back(need.cx);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);

        // What the screen shows of each title as its page is shown: ink from
        // its first column to about its measured width, none past it.
        const COLORREF background = GetSysColor(COLOR_BTNFACE);
        for (int page = kWelcome; page <= kReady; page++) {
            SCOPED_TRACE(PageName(page));
            if (page > kWelcome) {
                if (s.index == kPassword) {
                    ASSERT_TRUE(SetText(s.page, 240, kE2ePassword));
                }
                if (s.index == kLicense) {
                    ASSERT_TRUE(SetCheck(s.page, 239, true));
                }
                ASSERT_TRUE(Click(s.wizard, kIdNext));
                ASSERT_TRUE(WaitPage(p, page, &s));
            }
            HWND title = Child(s.page, kIdTitle);
            ASSERT_TRUE(title != nullptr);
            ASSERT_TRUE(Sync(s.wizard));
            RedrawWindow(s.wizard, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            ASSERT_TRUE(Sync(s.wizard));
            const RECT area = RectIn(title, s.wizard);
            const std::vector<COLORREF> pixels = Grab(s.wizard, area);
            const int w = area.right - area.left, h = area.bottom - area.top;
            // A row inked from end to end is the line under the title,
            // which the rounded rectangle of the title can reach.
            int first = w, last = -1;
            for (int y = 0; y < h; y++) {
                int inked = 0;
                for (int x = 0; x < w; x++)
                    inked += pixels[(size_t)y * w + x] != background;
                if (inked * 10 > w * 9)
                    continue;
                for (int x = 0; x < w; x++)
                    if (pixels[(size_t)y * w + x] != background) {
                        first = x < first ? x : first;
                        last = x > last ? x : last;
                    }
            }
            const int drawn = last - first + 1;
            printf("  page %d: ink %d to %d of %d, measured %d\n", page, first, last, w, widths[page]);
            EXPECT_GE(drawn * 10, widths[page] * 8) << "the title is drawn narrower than measured: wrapped or cut";
            EXPECT_LE(drawn, widths[page] + 2) << "the title is drawn wider than measured";
        }
        EXPECT_TRUE(CancelYes(p));
    }
    RemoveTree(dir);
}

}  // namespace
