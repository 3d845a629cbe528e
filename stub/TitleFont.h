// The wizard's title font: bold, in the templates' serif title face, or,
// where the system lacks that face, in a serif face it has (the font mapper
// is told the kind of face, not left to pick any); as high as asked, and
// lower where a title would not fit its control whole.
#pragma once

#include <windows.h>

// The face the page titles are drawn in where the system has it.
extern const char kTitleFace[];

// The longest title text measured, with its zero.
const int kTitleTextSize = 64;

// The font for the given title controls (their texts and client
// rectangles; null entries are passed over): the caller owns it. Null only
// when no font can be made.
HFONT CreateTitleFont(const HWND* titles, int count, int height);
