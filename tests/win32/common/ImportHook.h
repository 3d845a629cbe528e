// Import-table hooks for the Win32 tests: a program's calls of a system
// function go through one import slot (the libraries under test are linked
// statically), which a test can point at a stand-in that counts or records
// the calls and passes them on.
#pragma once

#include <windows.h>

// The import slot of a system function in this program, as iat_NAME.
#define VEK_IMPORT_SLOT(name, argBytes) \
    extern "C" void* iat_##name __asm__("__imp__" #name "@" #argBytes);

// Replaces an import slot for the life of the object.
class ScopedHook
{
public:
    ScopedHook(void** slot, void* replacement) : m_slot(slot), m_saved(*slot)
    {
        Write(replacement);
    }
    ~ScopedHook() { Write(m_saved); }
    ScopedHook(const ScopedHook&) = delete;
    ScopedHook& operator=(const ScopedHook&) = delete;
    void* Original() const { return m_saved; }

private:
    void Write(void* value)
    {
        DWORD old;
        VirtualProtect(m_slot, sizeof(void*), PAGE_READWRITE, &old);
        *m_slot = value;
        VirtualProtect(m_slot, sizeof(void*), old, &old);
    }
    void** m_slot;
    void* m_saved;
};
