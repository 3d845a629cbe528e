#include "framework/Bitmap.h"
#include "framework/WinApp.h"

CBitmap::CBitmap() {}

CBitmap::~CBitmap() {}

int CBitmap::LoadBitmapA(const char* resourceName)
{
    m_handle = ::LoadBitmapA(VekGetInstance(), resourceName);
    return m_handle != nullptr;
}

int CBitmap::LoadBitmapA(int resourceNumber)
{
    m_handle = ::LoadBitmapA(VekGetInstance(), MAKEINTRESOURCEA(resourceNumber & 0xFFFF));
    return m_handle != nullptr;
}

int CBitmap::GetBitmap(BITMAP* description)
{
    return ::GetObjectA(m_handle, sizeof(BITMAP), description);
}

void CBitmap::Detach()
{
    m_handle = nullptr;
}
