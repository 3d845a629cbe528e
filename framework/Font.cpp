/*
 * Describes a font in a LOGFONTA and has the system create it. The constructor stores the handle
 * in the base class, which deletes it; a direct caller of VekCreateFont must delete it.
 */
#include "framework/Font.h"
#include "framework/Format.h"
#include <string.h>

CFont::CFont() {}

HFONT VekCreateFont(const char* faceName, int size, int bold, int italic, int underline, int strikeOut)
{
    LOGFONTA font;
    // Width, angles and face name start at zero, so a null faceName leaves the name empty.
    memset(&font, 0, sizeof font);
    // Negative asks for character height, not cell height: size 12 becomes -12.
    font.lfHeight = -size;
    font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    font.lfItalic = (BYTE)italic;
    font.lfUnderline = (BYTE)underline;
    font.lfStrikeOut = (BYTE)strikeOut;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = OUT_STROKE_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    if (faceName != nullptr)
        VekCopyText(font.lfFaceName, LF_FACESIZE, faceName);
    return ::CreateFontIndirectA(&font);
}

CFont::CFont(const char* faceName, int size, int bold, int italic, int underline, int strikeOut)
{
    m_handle = VekCreateFont(faceName, size, bold, italic, underline, strikeOut);
}

CFont::~CFont() {}
