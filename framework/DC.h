// CDC: a device context.
//
// A CDC owns its context: destruction gives it back to its window
// (ReleaseDC) when m_hwnd is set and deletes it (DeleteDC) otherwise, unless
// it was detached. The four m_old* members wrap the objects that the last
// selection of each kind replaced; they do not own them.
#pragma once

#include <windows.h>
#include "framework/Object.h"
#include "framework/Point.h"
#include "framework/Brush.h"
#include "framework/Pen.h"
#include "framework/Font.h"
#include "framework/Bitmap.h"

class CRect;

class CDC : public CObject
{
public:
    CDC();
    explicit CDC(HDC hdc);              // takes the context and owns it
    virtual ~CDC();

// Attributes
    HDC GetSafeHdc() { return m_hdc; }
    HWND GetWindow() { return m_hwnd; }
    int Attach(HDC hdc);                // 1 when hdc is not null
    HDC Detach();                       // destruction then leaves the context alone

// Operations
    // A new CDC owning a memory context compatible with ours (the caller
    // deletes it); null when we have no context.
    CDC* CreateCompatibleDC();
    // Puts a memory context compatible with other's into this object (a
    // context held before is not released); returns this.
    CDC* CreateCompatibleDC(CDC* other);

    COLORREF GetBkColor();
    COLORREF SetBkColor(COLORREF colour);
    COLORREF GetTextColor();
    COLORREF SetTextColor(COLORREF colour);

    // Return m_lastPosition, the position before the move.
    CPoint& MoveTo(int x, int y);
    CPoint& MoveTo(CPoint& point);
    int LineTo(int x, int y);
    int LineTo(CPoint& point);

    // Select the object; return the member wrapping the object it replaced.
    CPen* SelectObject(CPen* pen);
    CBrush* SelectObject(CBrush* brush);
    CFont* SelectObject(CFont* font);
    CBitmap* SelectObject(CBitmap* bitmap);

    int FillRect(CRect& rect, CBrush& brush);
    int TextOutA(int x, int y, const char* text, int count);   // count 0: whole text
    int GetTextExtentPointA(const char* text, int count, SIZE* size);
    int GetTextExtentPointA(const char* text, SIZE* size);
    int BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
               DWORD rasterOperation);
    int StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                   int sourceWidth, int sourceHeight, DWORD rasterOperation);

    HDC m_hdc;
    HWND m_hwnd;
    CPoint m_lastPosition;
    CBrush m_oldBrush;
    CPen m_oldPen;
    CFont m_oldFont;
    CBitmap m_oldBitmap;
};
