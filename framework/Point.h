// CPoint: a position in pixels.
#pragma once

#include "framework/Object.h"

class CPoint : public CObject
{
public:
    CPoint() : x(0), y(0) {}
    CPoint(int px, int py) : x(px), y(py) {}
    virtual ~CPoint();

    int x;
    int y;
};
