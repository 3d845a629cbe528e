// CFile: a byte stream over the runtime library's buffered FILE*, the stream
// that CArchive works on. A file opened by path is owned and closed by
// Close() or the destructor; a wrapped FILE* stays the caller's.
#pragma once

#include <stdio.h>

class CFile
{
public:
    CFile();
    explicit CFile(FILE* stream);               // wraps, not owned
    CFile(const char* path, const char* mode);  // owned; check IsOpen()
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    ~CFile();

    // Closes what is open, then opens path with an fopen mode. 1 on success.
    int Open(const char* path, const char* mode);
    int IsOpen() const;
    FILE* GetStream() const;

    // Number of bytes read (0 at the end, on an error or when not open).
    int Read(void* buffer, int count);
    // Number of bytes written.
    int Write(const void* buffer, int count);
    // Closes an owned stream, lets go of a wrapped one.
    void Close();

private:
    FILE* m_stream;
    int m_owned;
};
