/*
 * Holds a device context, releases it in the way its origin demands, and remembers what each
 * selection replaced. The four SelectObject overloads share SelectInto and differ only in the
 * member that receives the old handle.
 */
#include "framework/DC.h"
#include "framework/Rect.h"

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
    // The null handle is what makes the destructor return early.
    m_hdc = nullptr;
    return hdc;
}

// One selection of a kind: the replaced handle goes into that kind's member,
// unowned, so that selecting the member back restores it.
static void SelectInto(HDC hdc, CGdiObject* object, CGdiObject& old)
{
    // Passing the member itself back works, because its handle is read before the replaced one is
    // stored over it. Selecting pen A and then pen B leaves A in m_oldPen, no longer the context's
    // first pen.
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
