// CGdiObject: a drawing-object handle and whether this object owns it.
// An owned handle is deleted with the object; an unowned one is left alone.
#pragma once

#include <windows.h>
#include "framework/Object.h"

class CGdiObject : public CObject
{
public:
    CGdiObject();                       // owned, no handle
    virtual ~CGdiObject();              // DeleteObject when owned and set

    HGDIOBJ GetSafeHandle() { return m_handle; }

    int m_owned;
    HGDIOBJ m_handle;
};
