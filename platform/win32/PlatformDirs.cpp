// The directories the installer makes and lists, and the free space of
// their volume, on Win32. Removal is with the files (PlatformFiles.cpp), so
// that the uninstaller links none of these calls.
#include "platform/Platform.h"

#include <windows.h>
#include <string.h>

int PlatCreateDirectory(const char* path)
{
    return CreateDirectoryA(path, NULL) ? 1 : 0;
}

int PlatDirectoryEntry(const char* directory, int index, char* name, int size)
{
    char pattern[kPlatPathSize];
    const size_t length = strlen(directory);
    if (length + 3 > sizeof pattern)
        return 0;
    memcpy(pattern, directory, length);
    memcpy(pattern + length, "\\*", 3);
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int more = 1;
    for (; more; more = FindNextFileA(search, &found)) {
        const char* n = found.cFileName;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        if (index-- == 0)
            break;
    }
    FindClose(search);
    const size_t nameLength = more ? strlen(found.cFileName) : 0;
    if (!more || nameLength + 1 > static_cast<size_t>(size))
        return 0;
    memcpy(name, found.cFileName, nameLength + 1);
    return 1;
}

int PlatGetFreeSpace(const char* path, uint64_t* bytes)
{
    ULARGE_INTEGER free;
    if (!GetDiskFreeSpaceExA(path, &free, NULL, NULL))
        return 0;
    *bytes = free.QuadPart;
    return 1;
}
