// CFont: a logical font.
#pragma once

#include "framework/GdiObject.h"

class CFont : public CGdiObject
{
public:
    CFont();
    // Creates an owned font of character height `size` (weight 700 when bold,
    // else 400), draft quality, variable-pitch sans-serif, ANSI character set.
    CFont(const char* faceName, int size, int bold, int italic, int underline, int strikeOut);
    virtual ~CFont();
};

// The font CFont's constructor describes, as a handle the caller owns.
HFONT VekCreateFont(const char* faceName, int size, int bold, int italic, int underline, int strikeOut);
