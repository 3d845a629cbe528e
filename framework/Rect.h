// CRect: a rectangle whose edges both belong to it.
//
// The edges are stored in the order left, right, top, bottom, but every
// operation takes them in the platform order left, top, right, bottom.
// Width and Height count both edges: one more than the platform's width and
// height of the same rectangle.
#pragma once

#include <windows.h>
#include "framework/Object.h"

class CRect : public CObject
{
public:
    CRect();
    CRect(int l, int t, int r, int b);
    virtual ~CRect();

    void SetRect(int l, int t, int r, int b);
    int Width();                        // right - left + 1
    int Height();                       // bottom - top + 1
    void OffsetRect(int dx, int dy);
    // Shrinks right by dx and bottom by dy; left and top stay.
    void InflateRect(int dx, int dy);
    // Copies the edges into m_rect and returns it; writing through the
    // pointer leaves the four edges alone.
    operator LPRECT();

    int left;
    int right;
    int top;
    int bottom;
    RECT m_rect;
};
