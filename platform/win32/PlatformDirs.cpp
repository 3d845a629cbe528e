// Directory creation and removal on Win32.
#include "platform/Platform.h"

#include <windows.h>

int PlatCreateDirectory(const char* path)
{
    return CreateDirectoryA(path, NULL) ? 1 : 0;
}

int PlatRemoveDirectory(const char* path)
{
    return RemoveDirectoryA(path) ? 1 : 0;
}
