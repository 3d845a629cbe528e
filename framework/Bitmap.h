// CBitmap: a bitmap from the program's resources.
#pragma once

#include "framework/GdiObject.h"
#include "framework/WinApp.h"

class CBitmap : public CGdiObject
{
public:
    CBitmap();
    virtual ~CBitmap();

    // Load into m_handle; 1 when loaded. A handle held before is
    // overwritten, not deleted. Inline, as GetBitmap, so that a program
    // imports the calls only when it uses them.
    int LoadBitmapA(const char* resourceName)
    {
        m_handle = ::LoadBitmapA(VekGetInstance(), resourceName);
        return m_handle != nullptr;
    }
    int LoadBitmapA(int resourceNumber)     // low 16 bits
    {
        m_handle = ::LoadBitmapA(VekGetInstance(), MAKEINTRESOURCEA(resourceNumber & 0xFFFF));
        return m_handle != nullptr;
    }
    int GetBitmap(BITMAP* description) { return ::GetObjectA(m_handle, sizeof(BITMAP), description); }
    void Detach();                          // forgets the handle without deleting it
};
