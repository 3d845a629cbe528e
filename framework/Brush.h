// CBrush: a brush, owned unless it is one of a CDC's replaced-object members.
#pragma once

#include "framework/GdiObject.h"

class CBrush : public CGdiObject
{
public:
    CBrush();
    explicit CBrush(HBRUSH brush);      // takes the handle and owns it
    CBrush(UINT style, COLORREF colour, ULONG_PTR hatch);
    virtual ~CBrush();
};
