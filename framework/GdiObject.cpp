/*
 * Starts out owning, so a handle later put in m_handle is deleted here unless m_owned is changed.
 */
#include "framework/GdiObject.h"

CGdiObject::CGdiObject() : m_owned(1), m_handle(nullptr) {}

CGdiObject::~CGdiObject()
{
    if (m_handle != nullptr && m_owned == 1)
        ::DeleteObject(m_handle);
}
