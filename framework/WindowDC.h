// CWindowDC: a context for the whole window, frame included; given back to
// the window (ReleaseDC) by the CDC destructor.
#pragma once

#include "framework/DC.h"

class CWnd;

class CWindowDC : public CDC
{
public:
    explicit CWindowDC(CWnd* window);   // GetWindowDC on the window's m_hwnd
    virtual ~CWindowDC();
};
