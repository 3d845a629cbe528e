// Files and file times on Win32.
#include "platform/Platform.h"

#include <windows.h>
#include <io.h>
#include <stdlib.h>

namespace {

HANDLE StreamHandle(FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

void PlatChange()
{
    static long left = -1;
    if (left < 0) {
        char text[16];
        const DWORD n = GetEnvironmentVariableA("ONDRIX_STOP_AT", text, sizeof text);
        left = n > 0 && n < sizeof text ? atol(text) : 0;
    }
    if (left > 0 && --left == 0)
        TerminateProcess(GetCurrentProcess(), kPlatStopCode);
}

int PlatDeleteFile(const char* path)
{
    PlatChange();
    return DeleteFileA(path) ? 1 : 0;
}

int PlatMoveFile(const char* from, const char* to)
{
    PlatChange();
    return MoveFileA(from, to) ? 1 : 0;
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

int PlatFlushFile(FILE* stream)
{
    return fflush(stream) == 0 && FlushFileBuffers(StreamHandle(stream)) ? 1 : 0;
}

int PlatGetFreeSpace(const char* path, uint64_t* bytes)
{
    ULARGE_INTEGER free;
    if (!GetDiskFreeSpaceExA(path, &free, NULL, NULL))
        return 0;
    *bytes = free.QuadPart;
    return 1;
}

int PlatGetFileDosTime(FILE* stream, uint16_t* date, uint16_t* time)
{
    FILETIME written, local;
    WORD dosDate, dosTime;
    const HANDLE handle = StreamHandle(stream);
    if (handle == INVALID_HANDLE_VALUE || !GetFileTime(handle, NULL, NULL, &written) ||
        !FileTimeToLocalFileTime(&written, &local) || !FileTimeToDosDateTime(&local, &dosDate, &dosTime))
        return 0;
    *date = dosDate;
    *time = dosTime;
    return 1;
}

int PlatSetFileDosTime(FILE* stream, uint16_t date, uint16_t time)
{
    // Bytes still in the stream's buffer would be written on close and move
    // the last-write time again.
    if (fflush(stream) != 0)
        return 0;
    FILETIME local, universal;
    const HANDLE handle = StreamHandle(stream);
    if (handle == INVALID_HANDLE_VALUE || !DosDateTimeToFileTime(date, time, &local) ||
        !LocalFileTimeToFileTime(&local, &universal))
        return 0;
    return SetFileTime(handle, NULL, &universal, &universal) ? 1 : 0;
}
