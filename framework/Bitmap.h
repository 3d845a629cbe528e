// CBitmap: a bitmap from the program's resources.
#pragma once

#include "framework/GdiObject.h"

class CBitmap : public CGdiObject
{
public:
    CBitmap();
    virtual ~CBitmap();

    // Load into m_handle; 1 when loaded. A handle held before is
    // overwritten, not deleted.
    int LoadBitmapA(const char* resourceName);
    int LoadBitmapA(int resourceNumber);    // low 16 bits
    int GetBitmap(BITMAP* description);     // GetObjectA
    void Detach();                          // forgets the handle without deleting it
};
