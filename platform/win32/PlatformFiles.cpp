// Files on Win32: deletion, moves, opening, tests and the links a path may
// go through. An open stream's flush and times are in PlatformStreams.cpp,
// the directories the installer makes and lists in PlatformDirs.cpp: each
// object holds the calls of one program's needs, since an object that is
// linked brings every import it names, also those of members the linker
// drops.
#include "platform/Platform.h"

#include "framework/Ascii.h"
#include "framework/Format.h"

#include <windows.h>
#include <stdlib.h>
#include <string.h>

void PlatChange()
{
    static long left = -1;
    if (left < 0) {
        char text[16];
        const DWORD n = GetEnvironmentVariableA("ONDRIX_STOP_AT", text, sizeof text);
        left = n > 0 && n < sizeof text ? atoi(text) : 0;
    }
    if (left > 0 && --left == 0)
        TerminateProcess(GetCurrentProcess(), kPlatStopCode);
}

int PlatDeleteFile(const char* path)
{
    PlatChange();
    return DeleteFileA(path) ? 1 : 0;
}

int PlatRemoveDirectory(const char* path)
{
    return RemoveDirectoryA(path) ? 1 : 0;
}

int PlatMoveFile(const char* from, const char* to)
{
    PlatChange();
    // MoveFileA's move (to another volume too), through the call that
    // PlatReplaceFile imports anyway.
    return MoveFileExA(from, to, MOVEFILE_COPY_ALLOWED) ? 1 : 0;
}

FILE* PlatOpenFile(const char* path, const char* mode)
{
    if (mode[0] == 'w')
        PlatChange();
    return fopen(path, mode);
}

int PlatIsDirectory(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int PlatFileExists(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}

int PlatMakeTempFile(const char* directory, char* path)
{
    static_assert(kPlatPathSize >= MAX_PATH, "GetTempFileNameA writes MAX_PATH bytes");
    PlatChange();
    return GetTempFileNameA(directory, "zap", 0, path) != 0 ? 1 : 0;
}

int PlatReplaceFile(const char* from, const char* to)
{
    PlatChange();
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ? 1 : 0;
}

namespace {

typedef DWORD(WINAPI* FinalPathFunction)(HANDLE, LPSTR, DWORD, DWORD);

// The system's own name of what path opens, links not followed, as
// GetFinalPathNameByHandleA gives it ("\\?\C:\..."); 0 when it cannot tell.
int FinalPath(FinalPathFunction finalPath, const char* path, char* buffer, DWORD size)
{
    const HANDLE handle = CreateFileA(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      NULL, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    const DWORD length = finalPath(handle, buffer, size, 0 /* FILE_NAME_NORMALIZED | VOLUME_NAME_DOS */);
    CloseHandle(handle);
    return length > 0 && length < size;
}

// Where the part of a full path below its root begins: behind "C:\" or
// behind "\\server\share\"; 0 for a path of another form.
int RootLength(const char* full)
{
    if (full[0] != 0 && full[1] == ':' && full[2] == '\\')
        return 3;
    if (full[0] != '\\' || full[1] != '\\')
        return 0;
    int separators = 0;
    for (int i = 2; full[i] != 0; ++i)
        if (full[i] == '\\' && ++separators == 2)
            return i + 1;
    return 0;
}

int IsReparsePoint(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

int PlatResolvesToItself(const char* path)
{
    char full[kPlatPathSize];
    DWORD length = GetFullPathNameA(path, sizeof full, full, NULL);
    if (length == 0 || length >= sizeof full)
        return 0;
    const int root = RootLength(full);
    if (root == 0)
        return 0;
    while (length > static_cast<DWORD>(root) && full[length - 1] == '\\')
        full[--length] = 0;
    if (length == static_cast<DWORD>(root))
        return 1;
    // Every directory on the way, then the path itself.
    for (DWORD i = static_cast<DWORD>(root); i <= length; ++i) {
        if (full[i] != '\\' && full[i] != 0)
            continue;
        const char kept = full[i];
        full[i] = 0;
        const int link = IsReparsePoint(full);
        full[i] = kept;
        if (link)
            return 0;
    }
    if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES)
        return 1;
    // Windows before Vista has no final path; the components have told.
    const FinalPathFunction finalPath = reinterpret_cast<FinalPathFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
    if (!finalPath)
        return 1;
    char longPath[kPlatPathSize], resolved[kPlatPathSize], expected[2 * kPlatPathSize];
    length = GetLongPathNameA(full, longPath, sizeof longPath);
    if (length == 0 || length >= sizeof longPath || RootLength(longPath) != root)
        return 0;
    // The drive's root may itself stand for another place (a mapped or
    // substituted drive); below it the path must be the very same.
    char rootPath[kPlatPathSize];
    VekCopyText(rootPath, root + 1, longPath);
    if (!FinalPath(finalPath, rootPath, expected, kPlatPathSize) || !FinalPath(finalPath, longPath, resolved, sizeof resolved))
        return 0;
    int at = static_cast<int>(strlen(expected));
    if (at > 0 && expected[at - 1] != '\\')
        expected[at++] = '\\';
    strcpy(expected + at, longPath + root);
    return VekEqualNoCase(expected, resolved);
}
