// Shell links through COM on Win32.
#include "engine/Platform.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

// Builds the link in memory through IShellLinkA, then saves it through the same object's
// IPersistFile. Returns 1 only when the save succeeded.
int PlatCreateShellLink(const char* target, const char* arguments, const char* description,
                        const char* workDir, const char* iconPath, const char* linkPath)
{
    // The link's file name goes to IPersistFile::Save as UTF-16.
    WCHAR widePath[MAX_PATH];
    // The length -1 converts the terminator too, and a path that does not fit gives 0. Failing
    // before CoInitialize leaves nothing to undo.
    if (MultiByteToWideChar(CP_ACP, 0, linkPath, -1, widePath, MAX_PATH) == 0)
        return 0;

    // COM lives only as long as this one link.
    CoInitialize(NULL);
    int saved = 0;
    IShellLinkA* link = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, NULL, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                   reinterpret_cast<void**>(&link)))) {
        IPersistFile* file = NULL;
        const HRESULT persist = link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
        link->SetPath(target);
        link->SetArguments(arguments);
        link->SetDescription(description);
        link->SetWorkingDirectory(workDir);
        // With a null iconPath no icon location is set; otherwise the file's first icon is used.
        if (iconPath)
            link->SetIconLocation(iconPath, 0);
        if (SUCCEEDED(persist) && file) {
            saved = SUCCEEDED(file->Save(widePath, TRUE)) ? 1 : 0;
            file->Release();
        }
        // Both interfaces must be released before CoUninitialize, which may unload the code behind
        // them.
        link->Release();
    }
    CoUninitialize();
    return saved;
}
