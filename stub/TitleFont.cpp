#include "stub/TitleFont.h"

#include <string.h>

const char kTitleFace[] = "Times New Roman";

namespace {

// Below this height a title would no longer read as one.
const int kLeastTitleHeight = 8;

// Whether every title's text fits its control's width on one line, measured
// in the font selected into dc. The height asked is a cell height, which the
// title controls are laid out for.
int TitlesFit(HDC dc, const HWND* titles, int count)
{
    for (int i = 0; i < count; i++) {
        char text[kTitleTextSize];
        RECT room;
        SIZE need = { 0, 0 };
        // A null title has no text.
        const int length = ::GetWindowTextA(titles[i], text, sizeof text);
        if (length > 0 && ::GetClientRect(titles[i], &room) && ::GetTextExtentPoint32A(dc, text, length, &need) &&
            need.cx > room.right)
            return 0;
    }
    return 1;
}

}  // namespace

HFONT CreateTitleFont(const HWND* titles, int count, int height)
{
    LOGFONTA description;
    memset(&description, 0, sizeof description);
    description.lfHeight = height;
    description.lfWeight = FW_BOLD;
    description.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    strcpy(description.lfFaceName, kTitleFace);
    HDC dc = ::GetDC(nullptr);
    HFONT font;
    // One pixel lower at a time until every title fits.
    for (;; description.lfHeight--) {
        font = ::CreateFontIndirectA(&description);
        if (font == nullptr || dc == nullptr)
            break;
        HGDIOBJ previous = ::SelectObject(dc, font);
        const int fit = TitlesFit(dc, titles, count);
        ::SelectObject(dc, previous);
        if (fit || description.lfHeight <= kLeastTitleHeight)
            break;
        ::DeleteObject(font);
    }
    if (dc != nullptr)
        ::ReleaseDC(nullptr, dc);
    return font;
}
