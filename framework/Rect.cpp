/*
 * Keeps four inclusive edges as plain fields and fills a separate platform RECT from them on
 * conversion, so m_rect holds the edges as of the last conversion, not later changes.
 */
#include "framework/Rect.h"

CRect::CRect() : left(0), right(0), top(0), bottom(0)
{
    m_rect.left = m_rect.top = m_rect.right = m_rect.bottom = 0;
}

CRect::CRect(int l, int t, int r, int b) : left(l), right(r), top(t), bottom(b)
{
    m_rect.left = m_rect.top = m_rect.right = m_rect.bottom = 0;
}

CRect::~CRect() {}

void CRect::SetRect(int l, int t, int r, int b)
{
    left = l;
    top = t;
    right = r;
    bottom = b;
}

// Edges 0 and 9 give 10, and the all-zero default rectangle is 1 wide.
int CRect::Width() { return right - left + 1; }

int CRect::Height() { return bottom - top + 1; }

void CRect::OffsetRect(int dx, int dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void CRect::InflateRect(int dx, int dy)
{
    right -= dx;
    bottom -= dy;
}

CRect::operator LPRECT()
{
    m_rect.left = left;
    m_rect.top = top;
    m_rect.right = right;
    m_rect.bottom = bottom;
    return &m_rect;
}
