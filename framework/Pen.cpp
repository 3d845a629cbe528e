#include "framework/Pen.h"

CPen::CPen() {}

CPen::CPen(HPEN pen) { m_handle = pen; }

CPen::CPen(int style, int width, COLORREF colour)
{
    m_handle = ::CreatePen(style, width, colour);
}

CPen::~CPen() {}
