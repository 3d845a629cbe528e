#include "framework/DC.h"
#include "framework/Rect.h"
#include <new>
#include <string.h>

CDC::CDC() : m_hdc(nullptr), m_hwnd(nullptr) {}

CDC::CDC(HDC hdc) : m_hdc(hdc), m_hwnd(nullptr) {}

CDC::~CDC()
{
    if (m_hdc == nullptr)
        return;
    if (m_hwnd != nullptr)
        ::ReleaseDC(m_hwnd, m_hdc);
    else
        ::DeleteDC(m_hdc);
}

int CDC::Attach(HDC hdc)
{
    m_hdc = hdc;
    return hdc != nullptr;
}

HDC CDC::Detach()
{
    HDC hdc = m_hdc;
    m_hdc = nullptr;
    return hdc;
}

CDC* CDC::CreateCompatibleDC()
{
    if (m_hdc == nullptr)
        return nullptr;
    return new (std::nothrow) CDC(::CreateCompatibleDC(m_hdc));
}

CDC* CDC::CreateCompatibleDC(CDC* other)
{
    m_hdc = ::CreateCompatibleDC(other != nullptr ? other->m_hdc : nullptr);
    return this;
}

COLORREF CDC::GetBkColor() { return ::GetBkColor(m_hdc); }
COLORREF CDC::SetBkColor(COLORREF colour) { return ::SetBkColor(m_hdc, colour); }
COLORREF CDC::GetTextColor() { return ::GetTextColor(m_hdc); }
COLORREF CDC::SetTextColor(COLORREF colour) { return ::SetTextColor(m_hdc, colour); }

CPoint& CDC::MoveTo(int x, int y)
{
    POINT previous = {0, 0};
    ::MoveToEx(m_hdc, x, y, &previous);
    m_lastPosition.x = previous.x;
    m_lastPosition.y = previous.y;
    return m_lastPosition;
}

CPoint& CDC::MoveTo(CPoint& point) { return MoveTo(point.x, point.y); }

int CDC::LineTo(int x, int y) { return ::LineTo(m_hdc, x, y); }

int CDC::LineTo(CPoint& point) { return ::LineTo(m_hdc, point.x, point.y); }

// One selection of a kind: the replaced handle goes into that kind's member,
// unowned, so that selecting the member back restores it.
static void SelectInto(HDC hdc, CGdiObject* object, CGdiObject& old)
{
    old.m_handle = ::SelectObject(hdc, object != nullptr ? object->m_handle : nullptr);
    old.m_owned = 0;
}

CPen* CDC::SelectObject(CPen* pen)
{
    SelectInto(m_hdc, pen, m_oldPen);
    return &m_oldPen;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    SelectInto(m_hdc, brush, m_oldBrush);
    return &m_oldBrush;
}

CFont* CDC::SelectObject(CFont* font)
{
    SelectInto(m_hdc, font, m_oldFont);
    return &m_oldFont;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    SelectInto(m_hdc, bitmap, m_oldBitmap);
    return &m_oldBitmap;
}

int CDC::FillRect(CRect& rect, CBrush& brush)
{
    return ::FillRect(m_hdc, rect, (HBRUSH)brush.m_handle);
}

int CDC::TextOutA(int x, int y, const char* text, int count)
{
    if (count == 0 && text != nullptr)
        count = (int)strlen(text);
    return ::TextOutA(m_hdc, x, y, text, count);
}

int CDC::GetTextExtentPointA(const char* text, int count, SIZE* size)
{
    return ::GetTextExtentPoint32A(m_hdc, text, count, size);
}

int CDC::GetTextExtentPointA(const char* text, SIZE* size)
{
    return ::GetTextExtentPoint32A(m_hdc, text, text != nullptr ? (int)strlen(text) : 0, size);
}

int CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                DWORD rasterOperation)
{
    return ::BitBlt(m_hdc, x, y, width, height, source != nullptr ? source->m_hdc : nullptr,
                    sourceX, sourceY, rasterOperation);
}

int CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, DWORD rasterOperation)
{
    return ::StretchBlt(m_hdc, x, y, width, height, source != nullptr ? source->m_hdc : nullptr,
                        sourceX, sourceY, sourceWidth, sourceHeight, rasterOperation);
}
