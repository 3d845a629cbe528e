// An open stream on Win32: flushed to the disk, and its last-write time in
// DOS form. The installer's calls alone: the uninstaller links none of them.
#include "platform/Platform.h"

#include <windows.h>
#include <io.h>

namespace {

HANDLE StreamHandle(FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

}  // namespace

int PlatFlushFile(FILE* stream)
{
    return fflush(stream) == 0 && FlushFileBuffers(StreamHandle(stream)) ? 1 : 0;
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
