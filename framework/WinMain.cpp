// The program entry of every framework program. vek_win asks the linker for
// this symbol (-u _WinMain@16), so programs get it from the static library
// without naming it.
#include "framework/WinApp.h"

// LOAD_LIBRARY_SEARCH_SYSTEM32, named here: older headers lack it.
static const DWORD kSearchSystem32 = 0x00000800;

void VekRestrictDllSearch()
{
    // A downloaded setup.exe sits among whatever else was downloaded, so the
    // directory it runs from must never supply a DLL. Only the system
    // directory is searched where Windows allows it; systems without
    // SetDefaultDllDirectories at least stop searching the current directory.
    // Both are looked up at run time, as older Windows versions lack them.
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr)
        return;
    typedef BOOL(WINAPI * SetDefaultDllDirectoriesFn)(DWORD);
    SetDefaultDllDirectoriesFn setDefault =
        (SetDefaultDllDirectoriesFn)(void*)::GetProcAddress(kernel, "SetDefaultDllDirectories");
    if (setDefault != nullptr && setDefault(kSearchSystem32))
        return;
    typedef BOOL(WINAPI * SetDllDirectoryFn)(LPCSTR);
    SetDllDirectoryFn setDirectory =
        (SetDllDirectoryFn)(void*)::GetProcAddress(kernel, "SetDllDirectoryA");
    if (setDirectory != nullptr)
        setDirectory("");
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand)
{
    VekRestrictDllSearch();
    return VekStartup(VekGetWinApp(), instance, nullptr, commandLine, showCommand);
}
