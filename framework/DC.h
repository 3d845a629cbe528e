// CDC: a device context.
//
// A CDC owns its context: destruction gives it back to its window
// (ReleaseDC) when m_hwnd is set and deletes it (DeleteDC) otherwise, unless
// it was detached. The four m_old* members wrap the objects that the last
// selection of each kind replaced; they do not own them.
#pragma once

#include <new>
#include <string.h>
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

// The operations that call the system are defined here, inline, so that a
// program imports each drawing call only when it uses the operation: an
// out-of-line member that the linker drops still leaves its import behind.
inline CDC* CDC::CreateCompatibleDC()
{
    if (m_hdc == nullptr)
        return nullptr;
    return new (std::nothrow) CDC(::CreateCompatibleDC(m_hdc));
}

inline CDC* CDC::CreateCompatibleDC(CDC* other)
{
    m_hdc = ::CreateCompatibleDC(other != nullptr ? other->m_hdc : nullptr);
    return this;
}

inline COLORREF CDC::GetBkColor() { return ::GetBkColor(m_hdc); }
inline COLORREF CDC::SetBkColor(COLORREF colour) { return ::SetBkColor(m_hdc, colour); }
inline COLORREF CDC::GetTextColor() { return ::GetTextColor(m_hdc); }
inline COLORREF CDC::SetTextColor(COLORREF colour) { return ::SetTextColor(m_hdc, colour); }

inline CPoint& CDC::MoveTo(int x, int y)
{
    POINT previous = {0, 0};
    ::MoveToEx(m_hdc, x, y, &previous);
    m_lastPosition.x = previous.x;
    m_lastPosition.y = previous.y;
    return m_lastPosition;
}

inline CPoint& CDC::MoveTo(CPoint& point) { return MoveTo(point.x, point.y); }

inline int CDC::LineTo(int x, int y) { return ::LineTo(m_hdc, x, y); }

inline int CDC::LineTo(CPoint& point) { return ::LineTo(m_hdc, point.x, point.y); }

inline int CDC::TextOutA(int x, int y, const char* text, int count)
{
    if (count == 0 && text != nullptr)
        count = (int)strlen(text);
    return ::TextOutA(m_hdc, x, y, text, count);
}

inline int CDC::GetTextExtentPointA(const char* text, int count, SIZE* size)
{
    return ::GetTextExtentPoint32A(m_hdc, text, count, size);
}

inline int CDC::GetTextExtentPointA(const char* text, SIZE* size)
{
    return ::GetTextExtentPoint32A(m_hdc, text, text != nullptr ? (int)strlen(text) : 0, size);
}

inline int CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                       DWORD rasterOperation)
{
    return ::BitBlt(m_hdc, x, y, width, height, source != nullptr ? source->m_hdc : nullptr,
                    sourceX, sourceY, rasterOperation);
}

inline int CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight, DWORD rasterOperation)
{
    return ::StretchBlt(m_hdc, x, y, width, height, source != nullptr ? source->m_hdc : nullptr,
                        sourceX, sourceY, sourceWidth, sourceHeight, rasterOperation);
}
