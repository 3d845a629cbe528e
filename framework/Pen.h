// CPen: a pen, owned unless it is one of a CDC's replaced-object members.
#pragma once

#include "framework/GdiObject.h"

class CPen : public CGdiObject
{
public:
    CPen();
    explicit CPen(HPEN pen);            // takes the handle and owns it
    // Inline, so that a program imports CreatePen only when it makes a pen.
    CPen(int style, int width, COLORREF colour) { m_handle = ::CreatePen(style, width, colour); }
    virtual ~CPen();
};
