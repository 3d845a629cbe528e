// Points, rectangles, drawing objects and device contexts: field order,
// inclusive sizes, and who deletes which handle.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "resource.h"

namespace {

// A 32 x 16 white memory bitmap selected into a memory context.
class Canvas
{
public:
    // The bitmap is made compatible with the screen, not with the new memory context: a fresh
    // memory context holds a 1 x 1 monochrome bitmap, and one made from it would lose the colours.
    // The fill gives every test a known white background.
    Canvas()
    {
        HDC screen = GetDC(nullptr);
        hdc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, 32, 16);
        ReleaseDC(nullptr, screen);
        old = SelectObject(hdc, bitmap);
        RECT all = {0, 0, 32, 16};
        FillRect(hdc, &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    }
    // The order matters: a bitmap cannot be deleted while it is selected into a context, so the
    // old one goes back first and the context is deleted last.
    ~Canvas()
    {
        SelectObject(hdc, old);
        DeleteObject(bitmap);
        DeleteDC(hdc);
    }
    COLORREF At(int x, int y) { return GetPixel(hdc, x, y); }
    // Pixels are listed row by row, 512 in all, with (x, y) at index y * 32 + x, so two canvases
    // can be compared as whole vectors.
    std::vector<COLORREF> Pixels()
    {
        std::vector<COLORREF> p;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 32; ++x)
                p.push_back(GetPixel(hdc, x, y));
        return p;
    }
    // The canvas owns this context. A test that wraps it in a CDC must call Detach before the
    // wrapper dies, or the context would be deleted twice.
    HDC hdc;
    HBITMAP bitmap;
    HGDIOBJ old;
};

TEST(Rect, StoredOrderInclusiveSizesAndConversion)
{
    // The constructor takes left, top, right, bottom, which differs from the order in which the
    // edges are stored.
    CRect r(10, 20, 110, 70);
    // Stored left, right, top, bottom.
    const int* fields = &r.left;
    EXPECT_EQ(10, fields[0]);
    EXPECT_EQ(110, fields[1]);
    EXPECT_EQ(20, fields[2]);
    EXPECT_EQ(70, fields[3]);
    // Both edges belong to the rectangle, so the width is 110 - 10 + 1 = 101 and the height 70 -
    // 20 + 1 = 51.
    EXPECT_EQ(101, r.Width());
    EXPECT_EQ(51, r.Height());

    // The conversion copies the edges into m_rect in the platform's order and returns its address.
    // Platform calls can therefore read the rectangle, but what they write lands in the copy.
    RECT* platform = r;
    EXPECT_EQ(&r.m_rect, platform);
    EXPECT_EQ(10, platform->left);
    EXPECT_EQ(20, platform->top);
    EXPECT_EQ(110, platform->right);
    EXPECT_EQ(70, platform->bottom);
    platform->left = 999;
    EXPECT_EQ(10, r.left) << "writing through the pointer leaves the edges";

    // Both vertical edges move by -5, so top goes from 20 to 15 and bottom from 70 to 65, and the
    // size stays the same.
    r.OffsetRect(5, -5);
    EXPECT_EQ(15, r.left);
    EXPECT_EQ(15, r.top);
    EXPECT_EQ(115, r.right);
    EXPECT_EQ(65, r.bottom);
    // Left and top stay in place, while the arguments are taken off the other two edges: right
    // goes from 115 to 113 and bottom from 65 to 62.
    r.InflateRect(2, 3);
    EXPECT_EQ(15, r.left);
    EXPECT_EQ(15, r.top);
    EXPECT_EQ(113, r.right);
    EXPECT_EQ(62, r.bottom);

    r.SetRect(1, 2, 3, 4);
    EXPECT_EQ(1, r.left);
    EXPECT_EQ(2, r.top);
    EXPECT_EQ(3, r.right);
    EXPECT_EQ(4, r.bottom);
    CRect zero;
    // With all edges at 0 the inclusive rule still gives a width of 1, so a width cannot be used
    // to detect an empty rectangle.
    EXPECT_EQ(1, zero.Width());
    EXPECT_EQ(0, zero.left + zero.right + zero.top + zero.bottom);

    CPoint origin, p(3, -4);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);
    EXPECT_EQ(3, p.x);
    EXPECT_EQ(-4, p.y);
}

TEST(GdiObject, OwnedHandlesAreDeletedWithTheirObject)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    {
        // Building an object from an existing handle takes ownership of it, so m_owned is 1 and
        // the destructor deletes the handle.
        CPen p(pen);
        CBrush b(brush);
        EXPECT_EQ(1, p.m_owned);
        EXPECT_EQ(pen, p.m_handle);
        EXPECT_EQ(brush, b.GetSafeHandle());
    }
    // GetObjectType returns 0 for a handle that no longer names a GDI object, which is how these
    // tests detect deletion.
    EXPECT_EQ(0u, GetObjectType(pen));
    EXPECT_EQ(0u, GetObjectType(brush));

    // Not owned: left alone.
    HPEN kept = CreatePen(PS_SOLID, 1, 0);
    {
        CPen p(kept);
        // Clearing the flag is enough to keep the handle alive past the wrapper, and the duty to
        // delete it passes back to the caller.
        p.m_owned = 0;
    }
    EXPECT_EQ((DWORD)OBJ_PEN, GetObjectType(kept));
    DeleteObject(kept);

    // The owned flag starts at 1 even though there is no handle yet.
    CGdiObject empty;
    EXPECT_EQ(1, empty.m_owned);
    EXPECT_EQ(nullptr, empty.m_handle);
}

TEST(GdiObject, CreatedPenBrushAndFontAreDescribedByTheirArguments)
{
    CPen pen(PS_DASH, 1, RGB(10, 20, 30));
    LOGPEN lp;
    // GetObjectA returns the number of bytes it stored, so a full size shows that the handle is
    // valid and of the expected kind.
    ASSERT_EQ((int)sizeof lp, GetObjectA(pen.m_handle, sizeof lp, &lp));
    EXPECT_EQ((UINT)PS_DASH, lp.lopnStyle);
    EXPECT_EQ(RGB(10, 20, 30), lp.lopnColor);

    // The arguments are style, colour and hatch in that order, matching the fields of LOGBRUSH.
    CBrush brush(BS_HATCHED, RGB(40, 50, 60), HS_CROSS);
    LOGBRUSH lb;
    ASSERT_EQ((int)sizeof lb, GetObjectA(brush.m_handle, sizeof lb, &lb));
    EXPECT_EQ((UINT)BS_HATCHED, lb.lbStyle);
    EXPECT_EQ(RGB(40, 50, 60), lb.lbColor);
    EXPECT_EQ((ULONG_PTR)HS_CROSS, lb.lbHatch);

    struct Row { int line; const char* face; int size, bold, italic, underline, strike; LONG weight; const char* expectFace; };
    // A face name in LOGFONT has room for 32 characters with its terminator, so 40 letters must
    // come back as 31.
    const std::string longFace(40, 'F');
    const Row rows[] = {
        { __LINE__, "Arial", 12, 1, 0, 1, 0, 700, "Arial" },
        { __LINE__, "Tahoma", 9, 0, 1, 0, 1, 400, "Tahoma" },
        { __LINE__, longFace.c_str(), 8, 0, 0, 0, 0, 400, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF" },
    };
    for (const Row& row : rows) {
        CFont font(row.face, row.size, row.bold, row.italic, row.underline, row.strike);
        ASSERT_NE(nullptr, font.m_handle) << row.line;
        EXPECT_EQ(1, font.m_owned);
        LOGFONTA lf;
        ASSERT_EQ((int)sizeof lf, GetObjectA(font.m_handle, sizeof lf, &lf));
        // The size is passed on as a negative height, which the platform reads as character height
        // without internal leading: size 12 becomes -12.
        EXPECT_EQ(-row.size, lf.lfHeight) << row.line;
        // The bold flag chooses between two weights, 700 when set and 400 when clear.
        EXPECT_EQ(row.weight, lf.lfWeight) << row.line;
        EXPECT_EQ(row.italic, lf.lfItalic) << row.line;
        EXPECT_EQ(row.underline, lf.lfUnderline) << row.line;
        EXPECT_EQ(row.strike, lf.lfStrikeOut) << row.line;
        EXPECT_EQ(ANSI_CHARSET, lf.lfCharSet);
        EXPECT_EQ(OUT_STROKE_PRECIS, lf.lfOutPrecision);
        EXPECT_EQ(CLIP_STROKE_PRECIS, lf.lfClipPrecision);
        EXPECT_EQ(DRAFT_QUALITY, lf.lfQuality);
        EXPECT_EQ(0x22, lf.lfPitchAndFamily);
        EXPECT_STREQ(row.expectFace, lf.lfFaceName) << row.line;
    }
}

TEST(GdiObject, BitmapFromResources)
{
    CBitmap bitmap;
    EXPECT_EQ(nullptr, bitmap.m_handle);
    ASSERT_EQ(1, bitmap.LoadBitmapA(IDB_TEST));
    BITMAP description;
    // The structure is filled with a pattern so that leftover values cannot pass for the bitmap's
    // real size.
    memset(&description, 0x5A, sizeof description);
    EXPECT_EQ((int)sizeof description, bitmap.GetBitmap(&description));
    EXPECT_EQ(8, description.bmWidth);
    EXPECT_EQ(4, description.bmHeight);

    HGDIOBJ first = bitmap.m_handle;
    // Bits above the low 16 of a resource number are dropped, so this loads the same resource
    // again into an object that already holds a bitmap.
    EXPECT_EQ(1, bitmap.LoadBitmapA(0x10000 + IDB_TEST)) << "low 16 bits";
    EXPECT_EQ((DWORD)OBJ_BITMAP, GetObjectType(first)) << "overwritten, not deleted";
    // Loading again does not free the earlier bitmap, so the saved handle is deleted by hand.
    DeleteObject(first);

    HGDIOBJ second = bitmap.m_handle;
    CBitmap byName;
    // A name made of # and digits is the platform's way to write a numeric resource id as text.
    EXPECT_EQ(1, byName.LoadBitmapA("#300"));
    // A failed load returns 0 and leaves the handle null, even though this object held a bitmap
    // before the call.
    EXPECT_EQ(0, byName.LoadBitmapA(9999));
    EXPECT_EQ(nullptr, byName.m_handle);

    // Detach empties the object without deleting the bitmap, so the test has to delete it through
    // the saved handle.
    bitmap.Detach();
    EXPECT_EQ(nullptr, bitmap.m_handle);
    EXPECT_EQ((DWORD)OBJ_BITMAP, GetObjectType(second));
    DeleteObject(second);
}

TEST(DC, OwnsItsContextUnlessDetached)
{
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    {
        // Wrapping a handle hands the context over to the CDC, whose destructor deletes it. No
        // window is involved, so GetWindow gives null.
        CDC dc(memory);
        EXPECT_EQ(memory, dc.GetSafeHdc());
        EXPECT_EQ(nullptr, dc.GetWindow());
    }
    EXPECT_EQ(0u, GetObjectType(memory)) << "a deleted context is no longer a GDI object";

    HDC kept = CreateCompatibleDC(screen);
    {
        CDC dc(kept);
        // Detach returns the handle and clears the member, so the destructor has nothing left to
        // delete.
        EXPECT_EQ(kept, dc.Detach());
        EXPECT_EQ(nullptr, dc.m_hdc);
    }
    EXPECT_EQ((DWORD)OBJ_MEMDC, GetObjectType(kept));

    CDC attached;
    // A null handle is refused with 0, while a real one gives 1.
    EXPECT_EQ(0, attached.Attach(nullptr));
    EXPECT_EQ(1, attached.Attach(kept));
    EXPECT_EQ(kept, attached.Detach());
    DeleteDC(kept);

    // Compatible contexts: a new owned object, or this one refilled.
    CDC base(CreateCompatibleDC(screen));
    // Without an argument the call returns a new CDC on the heap, which the caller must delete;
    // its context goes with it.
    CDC* made = base.CreateCompatibleDC();
    ASSERT_NE(nullptr, made);
    HDC madeHdc = made->m_hdc;
    EXPECT_EQ((DWORD)OBJ_MEMDC, GetObjectType(madeHdc));
    delete made;
    EXPECT_EQ(0u, GetObjectType(madeHdc));
    CDC none;
    // An object with no context of its own has nothing to be compatible with, and null comes back
    // instead of an empty wrapper.
    EXPECT_EQ(nullptr, none.CreateCompatibleDC());
    CDC target;
    // With a source argument no new object is made: the call fills this CDC and returns its
    // address, so the result must not be deleted.
    EXPECT_EQ(&target, target.CreateCompatibleDC(&base));
    EXPECT_EQ((DWORD)OBJ_MEMDC, GetObjectType(target.m_hdc));
    ReleaseDC(nullptr, screen);
}

TEST(DC, SelectionsKeepTheReplacedObjectUnowned)
{
    Canvas canvas;
    // The pen that came with the context is saved so that it can be put back before the coloured
    // pens are destroyed.
    HGDIOBJ stockPen = GetCurrentObject(canvas.hdc, OBJ_PEN);
    CPen* firstOld;
    {
        CDC dc(canvas.hdc);
        CPen red(PS_SOLID, 1, RGB(255, 0, 0));
        CPen blue(PS_SOLID, 1, RGB(0, 0, 255));
        firstOld = dc.SelectObject(&red);
        // The returned pointer refers to a member of the CDC, not to a heap object. It must not be
        // deleted and is valid only as long as the CDC lives.
        EXPECT_EQ(&dc.m_oldPen, firstOld);
        EXPECT_EQ(stockPen, firstOld->m_handle);
        // The replaced pen belongs to someone else, so the wrapper is marked unowned and its
        // destructor leaves the handle alone.
        EXPECT_EQ(0, firstOld->m_owned);
        // The same member is reused for each selection, so firstOld now describes the red pen as
        // well. A caller that needs the original pen must save its handle before selecting again.
        CPen* secondOld = dc.SelectObject(&blue);
        EXPECT_EQ(&dc.m_oldPen, secondOld);
        EXPECT_EQ(red.m_handle, secondOld->m_handle) << "wraps the first selected pen";
        EXPECT_EQ(blue.m_handle, GetCurrentObject(canvas.hdc, OBJ_PEN));
        // Selecting the returned member restores the earlier pen.
        dc.SelectObject(secondOld);
        // The argument was the very member that SelectObject overwrites, so its handle has to be
        // read before the replaced pen is stored there.
        EXPECT_EQ(red.m_handle, GetCurrentObject(canvas.hdc, OBJ_PEN));
        ::SelectObject(canvas.hdc, stockPen);

        CBrush brush(BS_SOLID, RGB(0, 255, 0), 0);
        CBrush* oldBrush = dc.SelectObject(&brush);
        EXPECT_EQ(&dc.m_oldBrush, oldBrush);
        EXPECT_EQ(0, oldBrush->m_owned);
        // The old brush goes back before the new one is destroyed, because a GDI object should not
        // be deleted while it is selected.
        dc.SelectObject(oldBrush);

        CFont font("Arial", 10, 0, 0, 0, 0);
        CFont* oldFont = dc.SelectObject(&font);
        EXPECT_EQ(&dc.m_oldFont, oldFont);
        EXPECT_EQ(font.m_handle, GetCurrentObject(canvas.hdc, OBJ_FONT));
        dc.SelectObject(oldFont);

        dc.Detach();  // the canvas owns the context
    }
    EXPECT_EQ((DWORD)OBJ_PEN, GetObjectType(stockPen));
}

TEST(DC, BitmapSelectionAndBlits)
{
    Canvas source, dest;
    SetPixel(source.hdc, 2, 3, RGB(0, 0, 255));
    CDC src(source.hdc), dst(dest.hdc);
    // The source pixel at (2, 3) lands at (10 + 2, 5 + 3) = (12, 8), and its left neighbour stays
    // white.
    EXPECT_NE(0, dst.BitBlt(10, 5, 4, 4, &src, 0, 0, SRCCOPY));
    EXPECT_EQ(RGB(0, 0, 255), dest.At(12, 8));
    EXPECT_EQ(RGB(255, 255, 255), dest.At(11, 8));
    // Twice the size: the source pixel covers a 2 x 2 block.
    EXPECT_NE(0, dst.StretchBlt(0, 0, 8, 8, &src, 0, 0, 4, 4, SRCCOPY));
    // Doubling maps source column 2 to columns 4 and 5 and row 3 to rows 6 and 7, so two opposite
    // corners of the block are checked and then the white pixel just outside it.
    EXPECT_EQ(RGB(0, 0, 255), dest.At(4, 6));
    EXPECT_EQ(RGB(0, 0, 255), dest.At(5, 7));
    EXPECT_EQ(RGB(255, 255, 255), dest.At(3, 6));

    CBitmap bitmap;
    ASSERT_EQ(1, bitmap.LoadBitmapA(IDB_TEST));
    CDC* memory = dst.CreateCompatibleDC();
    CBitmap* old = memory->SelectObject(&bitmap);
    EXPECT_EQ(&memory->m_oldBitmap, old);
    EXPECT_EQ(0, old->m_owned);
    // The 8 x 4 bitmap is copied to columns 20 to 27 and rows 0 to 3; the two pixels tested below
    // are its opposite corners.
    EXPECT_NE(0, dst.BitBlt(20, 0, 8, 4, memory, 0, 0, SRCCOPY));
    EXPECT_EQ(RGB(255, 0, 0), dest.At(20, 0));
    EXPECT_EQ(RGB(255, 0, 0), dest.At(27, 3));
    // The original bitmap is selected back first, so the loaded one is free again. Deleting the
    // context must then leave it alive, still owned by its CBitmap.
    memory->SelectObject(old);
    delete memory;
    EXPECT_EQ((DWORD)OBJ_BITMAP, GetObjectType(bitmap.m_handle));
    // Both contexts belong to the canvases, which are destroyed after these wrappers.
    src.Detach();
    dst.Detach();
}

TEST(DC, LinesFillsColoursAndText)
{
    Canvas canvas;
    CDC dc(canvas.hdc);
    // MoveTo returns the position before the move, here (0, 0) for a new context, as a reference
    // to m_lastPosition. The next MoveTo changes what that reference shows, so a caller who needs
    // the value later must copy it.
    CPoint& previous = dc.MoveTo(3, 4);
    EXPECT_EQ(&dc.m_lastPosition, &previous);
    EXPECT_EQ(0, previous.x);
    EXPECT_EQ(0, previous.y);
    CPoint to(9, 4);
    EXPECT_EQ(&dc.m_lastPosition, &dc.MoveTo(to));
    // The second move starts from the point set by the first, so the member now holds (3, 4) and
    // not the new position (9, 4).
    EXPECT_EQ(3, dc.m_lastPosition.x);
    EXPECT_EQ(4, dc.m_lastPosition.y);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc.SelectObject(&red);
    // A line leaves out its end point: this one paints columns 9 to 14 of row 4. The next line
    // starts at (15, 4) and fills in that corner.
    EXPECT_NE(0, dc.LineTo(15, 4));
    CPoint down(15, 10);
    EXPECT_NE(0, dc.LineTo(down));
    dc.SelectObject(old);
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(9, 4));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(14, 4));
    EXPECT_EQ(RGB(255, 0, 0), canvas.At(15, 8));
    // Column 8 stays white because drawing began at (9, 4), the target of the second MoveTo.
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(8, 4));

    // FillRect takes the rectangle in the platform order, right and bottom excluded.
    CRect area(20, 1, 25, 3);
    CBrush green(BS_SOLID, RGB(0, 255, 0), 0);
    EXPECT_NE(0, dc.FillRect(area, green));
    EXPECT_EQ(RGB(0, 255, 0), canvas.At(20, 1));
    EXPECT_EQ(RGB(0, 255, 0), canvas.At(24, 2));
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(25, 2));
    EXPECT_EQ(RGB(255, 255, 255), canvas.At(24, 3));

    COLORREF oldText = dc.GetTextColor();
    // The setters return the colour they replace, so the old value can be restored later.
    EXPECT_EQ(oldText, dc.SetTextColor(RGB(1, 2, 3)));
    EXPECT_EQ(RGB(1, 2, 3), dc.GetTextColor());
    COLORREF oldBk = dc.GetBkColor();
    EXPECT_EQ(oldBk, dc.SetBkColor(RGB(4, 5, 6)));
    EXPECT_EQ(RGB(4, 5, 6), dc.GetBkColor());
    dc.Detach();
}

TEST(DC, TextCountZeroMeansTheWholeText)
{
    // Three equal canvases let the drawn text be compared pixel by pixel: count 0 must match count
    // 3, and count 2 must differ, which shows that the count has an effect.
    Canvas all, three, two;
    CDC a(all.hdc), b(three.hdc), c(two.hdc);
    EXPECT_NE(0, a.TextOutA(1, 1, "abc", 0));
    EXPECT_NE(0, b.TextOutA(1, 1, "abc", 3));
    EXPECT_NE(0, c.TextOutA(1, 1, "abc", 2));
    EXPECT_EQ(three.Pixels(), all.Pixels());
    EXPECT_NE(two.Pixels(), all.Pixels());

    // The results start at -1 and the reference at -2, so outputs that no call wrote could not
    // compare equal.
    SIZE whole = {-1, -1}, counted = {-1, -1}, platform = {-2, -2};
    EXPECT_NE(0, a.GetTextExtentPointA("abcdef", &whole));
    // Only the first 6 of the 8 characters are measured, so the width must equal that of "abcdef".
    EXPECT_NE(0, a.GetTextExtentPointA("abcdefgh", 6, &counted));
    GetTextExtentPoint32A(all.hdc, "abcdef", 6, &platform);
    EXPECT_EQ(platform.cx, whole.cx);
    EXPECT_EQ(platform.cy, whole.cy);
    EXPECT_EQ(platform.cx, counted.cx);
    EXPECT_GT(whole.cx, 0);
    a.Detach();
    b.Detach();
    c.Detach();
}

// A framework window that paints through a CPaintDC.
class CPaintedWnd : public CFrameWnd
{
public:
    // This method is not virtual; it is reached through the WM_PAINT row of the message map below.
    // The values are copied out because the CPaintDC ends the paint when it goes out of scope.
    void OnPaint()
    {
        ++paints;
        CPaintDC dc(this);
        hdcInPaint = dc.m_hdc;
        paintHdc = dc.m_paint.hdc;
        hwndInPaint = dc.m_hwnd;
        RECT all = {0, 0, 50, 50};
        FillRect(dc.m_hdc, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    }
    // The two context members start with different values, so the later check that they are equal
    // fails if OnPaint never ran.
    int paints = 0;
    HDC hdcInPaint = (HDC)0xDEAD;
    HDC paintHdc = nullptr;
    HWND hwndInPaint = nullptr;
    VEK_DECLARE_MESSAGE_MAP()
};

VEK_BEGIN_MESSAGE_MAP(CPaintedWnd, CFrameWnd)
    { WM_PAINT, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CPaintedWnd::OnPaint) },
VEK_END_MESSAGE_MAP()

TEST(PaintDC, EndsThePaintAndReleasesNothingElse)
{
    CPaintedWnd window;
    ASSERT_EQ(1, window.Create(0, 0, 200, 150, "paint", IDR_MAIN));
    window.ShowWindow(SW_SHOW);
    UpdateWindow(window.m_hwnd);
    // Showing the window may already have painted it, so the count is reset before the one paint
    // that is measured.
    window.paints = 0;
    InvalidateRect(window.m_hwnd, nullptr, TRUE);
    {
        DcCallCounter counter;
        // UpdateWindow sends WM_PAINT directly to the window procedure, so painting is complete
        // when it returns.
        UpdateWindow(window.m_hwnd);
        EXPECT_EQ(1, window.paints);
        // The size is asserted before the first entry is read, and the two empty lists show that
        // the context was neither released nor deleted as well.
        ASSERT_EQ(1u, g_dcCalls.endPaint.size());
        EXPECT_EQ(window.m_hwnd, g_dcCalls.endPaint[0]);
        EXPECT_TRUE(g_dcCalls.released.empty());
        EXPECT_TRUE(g_dcCalls.deleted.empty());
    }
    EXPECT_NE(nullptr, window.hdcInPaint);
    EXPECT_EQ(window.paintHdc, window.hdcInPaint);
    EXPECT_EQ(window.m_hwnd, window.hwndInPaint);
    RECT update;
    // An empty update region shows that the paint validated the window; otherwise WM_PAINT would
    // keep coming.
    EXPECT_FALSE(GetUpdateRect(window.m_hwnd, &update, FALSE)) << "nothing left to paint";
    ShowWindow(window.m_hwnd, SW_HIDE);
    DestroyWindow(window.m_hwnd);
}

TEST(WindowDC, ReleasesItsContextOnceToItsWindow)
{
    CFrameWnd window;
    ASSERT_EQ(1, window.Create(0, 0, 200, 150, "window dc", IDR_MAIN));
    HDC seen;
    {
        DcCallCounter counter;
        {
            CWindowDC dc(&window);
            // The handle is copied because the inner block destroys the CWindowDC, and the release
            // it causes is checked only afterwards.
            seen = dc.m_hdc;
            EXPECT_NE(nullptr, seen);
            EXPECT_EQ(window.m_hwnd, dc.m_hwnd);
        }
        ASSERT_EQ(1u, g_dcCalls.released.size());
        EXPECT_EQ(window.m_hwnd, g_dcCalls.released[0].first);
        EXPECT_EQ(seen, g_dcCalls.released[0].second);
        EXPECT_TRUE(g_dcCalls.deleted.empty());

        // CWnd::GetWindowDC hands out the same kind of context.
        g_dcCalls = DcCalls();
        // The caller owns the returned CDC. Deleting it through the base pointer must still
        // release the context to its window instead of deleting it, just as for the CWindowDC
        // above.
        CDC* dc = window.GetWindowDC();
        ASSERT_NE(nullptr, dc);
        EXPECT_EQ(window.m_hwnd, dc->m_hwnd);
        HDC hdc = dc->m_hdc;
        EXPECT_NE(nullptr, hdc);
        delete dc;
        ASSERT_EQ(1u, g_dcCalls.released.size());
        EXPECT_EQ(window.m_hwnd, g_dcCalls.released[0].first);
        EXPECT_EQ(hdc, g_dcCalls.released[0].second);
        EXPECT_TRUE(g_dcCalls.deleted.empty());
    }
    DestroyWindow(window.m_hwnd);
}

}  // namespace
