// Shell links through COM on Win32.
#include "platform/Platform.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

// The three COM entry points, taken from ole32.dll at run time. ole32 is not
// imported: on systems where it is not one of the DLLs always taken from the
// system directory, the loader would pick up an ole32.dll lying beside the
// program before any of its code ran. By the time a shortcut is made, start-up
// has restricted the DLL search, so LoadLibraryA finds the system's own.
typedef HRESULT(WINAPI* CoInitializeFn)(LPVOID);
typedef void(WINAPI* CoUninitializeFn)();
typedef HRESULT(WINAPI* CoCreateInstanceFn)(REFCLSID, LPUNKNOWN, DWORD, REFIID, LPVOID*);

struct ComEntries
{
    CoInitializeFn initialize;
    CoUninitializeFn uninitialize;
    CoCreateInstanceFn createInstance;
};

// Loaded once and kept for the life of the program (the shell-link object's
// code is reached through it); null members when ole32 or an entry is missing.
static const ComEntries& Com()
{
    static ComEntries entries;
    static int loaded = 0;
    if (!loaded) {
        loaded = 1;
        HMODULE ole = LoadLibraryA("ole32.dll");
        if (ole != NULL) {
            CoInitializeFn initialize = (CoInitializeFn)(void*)GetProcAddress(ole, "CoInitialize");
            CoUninitializeFn uninitialize = (CoUninitializeFn)(void*)GetProcAddress(ole, "CoUninitialize");
            CoCreateInstanceFn create = (CoCreateInstanceFn)(void*)GetProcAddress(ole, "CoCreateInstance");
            // All three or none: a half-found set would leave COM initialised.
            if (initialize != NULL && uninitialize != NULL && create != NULL) {
                entries.initialize = initialize;
                entries.uninitialize = uninitialize;
                entries.createInstance = create;
            }
        }
    }
    return entries;
}

int PlatCreateShellLink(const char* target, const char* arguments, const char* description,
                        const char* workDir, const char* iconPath, const char* linkPath)
{
    // The link's file name goes to IPersistFile::Save as UTF-16.
    WCHAR widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MAX_PATH) == 0)
        return 0;
    const ComEntries& com = Com();
    if (com.initialize == NULL)
        return 0;

    // COM lives only as long as this one link.
    com.initialize(NULL);
    int saved = 0;
    IShellLinkA* link = NULL;
    if (SUCCEEDED(com.createInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                     reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = NULL;
        const HRESULT persist = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        link->SetPath(target);
        link->SetArguments(arguments);
        link->SetDescription(description);
        link->SetWorkingDirectory(workDir);
        if (iconPath)
            link->SetIconLocation(iconPath, 0);
        if (SUCCEEDED(persist) && file) {
            saved = SUCCEEDED(file->Save(widePath, TRUE)) ? 1 : 0;
            file->Release();
        }
        link->Release();
    }
    com.uninitialize();
    return saved;
}
