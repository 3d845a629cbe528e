// CArchive: stores and loads values, counted texts and string lists in a
// fixed little-endian byte layout with no header, padding or type tags:
//   unsigned char 1 byte; unsigned short 2; int, (unsigned) long 4;
//   float 4 and double 8 (IEEE, as held in memory);
//   CString: length n < 255 as one byte, else 0xFF and n as 16 bits, then
//            the n bytes without a terminating zero (at most 65535 bytes);
//   CStringArray: the count as 4 bytes, then each element as a CString;
//   point and size: the two 32-bit values; rectangle: left, top, right,
//   bottom, 32 bits each.
// The archive does not buffer and does not own or close its stream unless
// asked to. The operators do not look at the mode, and short reads are not
// reported: a value read short holds what the stream delivered (missing
// bytes read as zero), and a text read short keeps only the bytes that came.
#pragma once

#include <stdint.h>

#include "framework/File.h"
#include "framework/String.h"
#include "framework/StringArray.h"

#ifdef _WIN32
#include <windows.h>
typedef POINT VEK_POINT;
typedef SIZE VEK_SIZE;
typedef RECT VEK_RECT;
#else
// The platform's point, size and rectangle records, for host builds.
struct VEK_POINT { int32_t x, y; };
struct VEK_SIZE { int32_t cx, cy; };
struct VEK_RECT { int32_t left, top, right, bottom; };
#endif

class CArchive
{
public:
    enum { store = 0, load = 1 };

    // The buffer size and buffer are accepted and not used.
    CArchive(CFile* file, unsigned int mode, int bufferSize = 4096, void* buffer = nullptr);
    ~CArchive();                        // leaves the stream open

    int IsLoading() const;
    int IsStoring() const;
    int IsBufferEmpty() const;          // always 0
    CFile* GetFile() const;

    int Read(void* buffer, int count);
    void Write(const void* buffer, int count);
    void Flush();
    void Abort();
    void Close();                       // the stream's Close

    CArchive& operator<<(unsigned char value);
    CArchive& operator<<(unsigned short value);
    CArchive& operator<<(int value);
    CArchive& operator<<(unsigned int value);
    CArchive& operator<<(long value);
    CArchive& operator<<(unsigned long value);
    CArchive& operator<<(float value);
    CArchive& operator<<(double value);

    CArchive& operator>>(unsigned char& value);
    CArchive& operator>>(unsigned short& value);
    CArchive& operator>>(int& value);
    CArchive& operator>>(unsigned int& value);
    CArchive& operator>>(long& value);
    CArchive& operator>>(unsigned long& value);
    CArchive& operator>>(float& value);
    CArchive& operator>>(double& value);

    friend CArchive& operator>>(CArchive& ar, CString& text);
    friend CArchive& operator>>(CArchive& ar, CStringArray& list);

    uint32_t m_mode;                    // load (1) or store (0)
    CFile* m_file;                      // not owned

private:
    int LoadText(CString& text);
    void WriteLE(uint64_t value, int size);
    uint64_t ReadLE(int size);
};

// Counted text; a text longer than 65535 bytes is stored cut to 65535.
CArchive& operator<<(CArchive& ar, const CString& text);
CArchive& operator>>(CArchive& ar, CString& text);
CArchive& operator<<(CArchive& ar, const CStringArray& list);
CArchive& operator>>(CArchive& ar, CStringArray& list);

CArchive& operator<<(CArchive& ar, const VEK_POINT& point);
CArchive& operator>>(CArchive& ar, VEK_POINT& point);
CArchive& operator<<(CArchive& ar, const VEK_SIZE& size);
CArchive& operator>>(CArchive& ar, VEK_SIZE& size);
CArchive& operator<<(CArchive& ar, const VEK_RECT& rect);
CArchive& operator>>(CArchive& ar, VEK_RECT& rect);
