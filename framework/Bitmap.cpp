/*
 * Keeps the bitmap wrapper's members that call no system function themselves.
 */
#include "framework/Bitmap.h"

CBitmap::CBitmap() {}

CBitmap::~CBitmap() {}

void CBitmap::Detach()
{
    m_handle = nullptr;
}
