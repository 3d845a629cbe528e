/*
 * Puts a given or newly created brush into the inherited m_handle.
 */
#include "framework/Brush.h"

CBrush::CBrush() {}

CBrush::CBrush(HBRUSH brush) { m_handle = brush; }

CBrush::CBrush(UINT style, COLORREF colour, ULONG_PTR hatch)
{
    LOGBRUSH description;
    description.lbStyle = style;
    description.lbColor = colour;
    description.lbHatch = hatch;
    // The handle is null when the system cannot create the brush.
    m_handle = ::CreateBrushIndirect(&description);
}

CBrush::~CBrush() {}
