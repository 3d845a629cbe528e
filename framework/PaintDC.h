// CPaintDC: the context of one paint of a window, from BeginPaint to EndPaint.
#pragma once

#include "framework/DC.h"

class CWnd;

class CPaintDC : public CDC
{
public:
    explicit CPaintDC(CWnd* window);    // BeginPaint on the window's m_hwnd
    virtual ~CPaintDC();                // EndPaint; the CDC part then releases nothing

    PAINTSTRUCT m_paint;
};
