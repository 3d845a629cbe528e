#include "framework/Format.h"

#include <stdio.h>

int VekFormatV(char* buffer, int size, const char* format, va_list args)
{
    if (size <= 0)
        return -1;
#if defined(_WIN32)
    // msvcrt's own _vsnprintf (an import of the DLL, which the toolchain does
    // not put its C99 formatter in front of, as it does for vsnprintf).
    // Given size - 1 bytes, it answers -1 when the text is longer and then
    // leaves the text unterminated; a text of exactly size - 1 characters is
    // not terminated either. The last byte is ours.
    buffer[size - 1] = 0;
    return _vsnprintf(buffer, static_cast<size_t>(size - 1), format, args);
#else
    const int n = vsnprintf(buffer, static_cast<size_t>(size), format, args);
    return n >= 0 && n < size ? n : -1;
#endif
}

int VekFormat(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = VekFormatV(buffer, size, format, args);
    va_end(args);
    return n;
}

int VekCopyText(char* buffer, int size, const char* text)
{
    return VekFormat(buffer, size, "%s", text);
}
