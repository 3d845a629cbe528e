// VekFormat: printf into a fixed buffer, for the few numbers and joined texts
// the programs build. On Win32 it is the system C runtime's own formatter, so
// that the programs do not carry a second, C99 printf of their own.
#pragma once

#include <stdarg.h>

#if defined(_WIN32)
#define VEK_FORMAT_CHECK(f, a) __attribute__((format(ms_printf, f, a)))
#else
#define VEK_FORMAT_CHECK(f, a) __attribute__((format(printf, f, a)))
#endif

// Writes the formatted text into buffer (size bytes) and answers its length.
// A text that does not fit answers -1 and leaves buffer holding its first
// size - 1 characters. Nothing is written past size bytes and the buffer is
// always terminated (when size is 0 nothing is written at all). Plain
// conversions only (%s %d %u %x %c %%, widths): the Win32 formatter is the
// system's, not C99's.
int VekFormat(char* buffer, int size, const char* format, ...) VEK_FORMAT_CHECK(3, 4);
int VekFormatV(char* buffer, int size, const char* format, va_list args);
// VekFormat of "%s": at most size - 1 characters of text, always terminated.
int VekCopyText(char* buffer, int size, const char* text);
