/*
 * Turns values into little-endian bytes and back, handing them straight to the CFile. The numeric
 * operators go through WriteLE and ReadLE, which reach the stream by Write and Read. Texts carry
 * their own count, lists are built from texts, and points, sizes and rectangles are chains of int
 * operators. Nothing in the stream marks a type, so loading must ask for the same types in the
 * same order as storing wrote them.
 */
#include "framework/Archive.h"

#include <stdlib.h>
#include <string.h>

CArchive::CArchive(CFile* file, unsigned int mode, int, void*)
    : m_mode(mode), m_file(file)
{
}

CArchive::~CArchive()
{
}

int CArchive::IsLoading() const
{
    // The mode is compared as a whole, not tested as a flag: with a value other than 0 and 1 the
    // archive is neither loading nor storing.
    return m_mode == 1 ? 1 : 0;
}

int CArchive::IsStoring() const
{
    return m_mode == 0 ? 1 : 0;
}

int CArchive::IsBufferEmpty() const
{
    return 0;
}

CFile* CArchive::GetFile() const
{
    return m_file;
}

int CArchive::Read(void* buffer, int count)
{
    // Without a stream nothing is read, so numbers load as zero and texts as empty.
    return m_file ? m_file->Read(buffer, count) : 0;
}

void CArchive::Write(const void* buffer, int count)
{
    if (m_file)
        m_file->Write(buffer, count);
}

void CArchive::Flush()
{
}

void CArchive::Abort()
{
}

void CArchive::Close()
{
    // The pointer is kept after closing, so GetFile still returns the stream.
    if (m_file)
        m_file->Close();
}

void CArchive::WriteLE(uint64_t value, int size)
{
    // The size must be 0 to 8. Shifting instead of copying memory makes the order independent of
    // the host: 0x1234 with size 2 becomes the bytes 34 12.
    unsigned char bytes[8];
    for (int i = 0; i < size; i++)
        bytes[i] = (unsigned char)(value >> (8 * i));
    Write(bytes, size);
}

// Bytes the stream does not deliver read as zero.
uint64_t CArchive::ReadLE(int size)
{
    // Zeroed beforehand because Read may fill only a part: if a 4-byte read gets just 34 12, the
    // value is 0x1234.
    unsigned char bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    Read(bytes, size);
    uint64_t value = 0;
    for (int i = 0; i < size; i++)
        value |= (uint64_t)bytes[i] << (8 * i);
    return value;
}

CArchive& CArchive::operator<<(unsigned char value)
{
    WriteLE(value, 1);
    return *this;
}

CArchive& CArchive::operator<<(unsigned short value)
{
    WriteLE(value, 2);
    return *this;
}

CArchive& CArchive::operator<<(int value)
{
    WriteLE((uint32_t)value, 4);
    return *this;
}

CArchive& CArchive::operator<<(unsigned int value)
{
    WriteLE((uint32_t)value, 4);
    return *this;
}

// long is 4 bytes in the layout whatever its size on the host.
CArchive& CArchive::operator<<(long value)
{
    WriteLE((uint32_t)value, 4);
    return *this;
}

CArchive& CArchive::operator<<(unsigned long value)
{
    WriteLE((uint32_t)value, 4);
    return *this;
}

CArchive& CArchive::operator<<(float value)
{
    uint32_t bits;
    // Copies the bit pattern; a cast to an integer would convert the number and lose its fraction.
    memcpy(&bits, &value, 4);
    WriteLE(bits, 4);
    return *this;
}

CArchive& CArchive::operator<<(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, 8);
    WriteLE(bits, 8);
    return *this;
}

CArchive& CArchive::operator>>(unsigned char& value)
{
    value = (unsigned char)ReadLE(1);
    return *this;
}

CArchive& CArchive::operator>>(unsigned short& value)
{
    value = (unsigned short)ReadLE(2);
    return *this;
}

CArchive& CArchive::operator>>(int& value)
{
    value = (int)(int32_t)(uint32_t)ReadLE(4);
    return *this;
}

CArchive& CArchive::operator>>(unsigned int& value)
{
    value = (unsigned int)(uint32_t)ReadLE(4);
    return *this;
}

CArchive& CArchive::operator>>(long& value)
{
    // The step through int32_t restores the sign where long has 8 bytes: FF FF FF FF loads as -1,
    // not as 4294967295.
    value = (long)(int32_t)(uint32_t)ReadLE(4);
    return *this;
}

CArchive& CArchive::operator>>(unsigned long& value)
{
    value = (unsigned long)(uint32_t)ReadLE(4);
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    uint32_t bits = (uint32_t)ReadLE(4);
    memcpy(&value, &bits, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    uint64_t bits = ReadLE(8);
    memcpy(&value, &bits, 8);
    return *this;
}

CArchive& operator<<(CArchive& ar, const CString& text)
{
    int n = text.GetLength();
    if (n > 0xFFFF)
        n = 0xFFFF;                     // the count holds no more
    // 0xFF is reserved as the mark for a 16-bit count, so 255 itself takes the long form: 254 is
    // stored as FE, 255 as FF FF 00 and 300 as FF 2C 01.
    if (n < 0xFF) {
        ar << (unsigned char)n;
    } else {
        ar << (unsigned char)0xFF;
        ar << (unsigned short)n;
    }
    ar.Write((const char*)text, n);
    return ar;
}

// Loads one counted text; 0 when the stream ended before it was complete.
// The text then holds the bytes that did come.
int CArchive::LoadText(CString& text)
{
    // Emptied first, so that a stream ending within the count leaves an empty text and not the
    // previous one.
    text.Empty();
    unsigned char first;
    if (Read(&first, 1) != 1)
        return 0;
    int n = first;
    if (first == 0xFF) {
        unsigned char bytes[2];
        if (Read(bytes, 2) != 2)
            return 0;
        // Low byte first, matching the operator that stores the count: 2C 01 gives 300.
        n = bytes[0] | (bytes[1] << 8);
    }
    // An empty text is complete, which lets a list keep its empty elements.
    if (n == 0)
        return 1;
    // n is at most 65535: the buffer stays within 64 KB whatever the stream says.
    char* buffer = (char*)malloc((size_t)n + 1);
    if (!buffer) {
        // Keep the stream in step even though the text cannot be held.
        char scratch[256];
        while (n > 0) {
            int part = n < (int)sizeof scratch ? n : (int)sizeof scratch;
            if (Read(scratch, part) != part)
                return 0;
            n -= part;
        }
        return 1;
    }
    int got = Read(buffer, n);
    // A result outside 0 to n counts as nothing read, which keeps the terminator below within the
    // buffer.
    if (got < 0 || got > n)
        got = 0;
    buffer[got] = 0;
    // The text takes over the malloc buffer without a copy, so its old one is released with free.
    // The capacity leaves out the terminator, and the length comes from the bytes read, so zero
    // bytes inside the text survive.
    free(text.m_buffer);
    text.m_buffer = buffer;
    text.m_capacity = n;
    text.m_length = got;
    return got == n ? 1 : 0;
}

CArchive& operator>>(CArchive& ar, CString& text)
{
    ar.LoadText(text);
    return ar;
}

CArchive& operator<<(CArchive& ar, const CStringArray& list)
{
    ar << list.GetSize();
    for (int i = 0; i < list.GetSize(); i++)
        ar << list[i];
    return ar;
}

// The count comes from the stream: loading stops at the first text the
// stream could not deliver in full, so a wild count cannot spin.
CArchive& operator>>(CArchive& ar, CStringArray& list)
{
    // A negative count gives an empty list, as the loop then never runs.
    int count = 0;
    ar >> count;
    list.RemoveAll();
    CString text;
    for (int i = 0; i < count; i++) {
        int complete = ar.LoadText(text);
        // A cut text is kept if any of its bytes arrived. With a count of 3 and a stream ending
        // inside the second text, the list gets the first text and the part of the second.
        if (complete || !text.IsEmpty())
            list.Add(text);
        if (!complete)
            break;
    }
    return ar;
}

CArchive& operator<<(CArchive& ar, const VEK_POINT& point)
{
    return ar << (int)point.x << (int)point.y;
}

CArchive& operator>>(CArchive& ar, VEK_POINT& point)
{
    // Loaded through int variables because the members' type differs between platforms, while the
    // stored form is four bytes each.
    int x, y;
    ar >> x >> y;
    point.x = x;
    point.y = y;
    return ar;
}

CArchive& operator<<(CArchive& ar, const VEK_SIZE& size)
{
    return ar << (int)size.cx << (int)size.cy;
}

CArchive& operator>>(CArchive& ar, VEK_SIZE& size)
{
    int cx, cy;
    ar >> cx >> cy;
    size.cx = cx;
    size.cy = cy;
    return ar;
}

CArchive& operator<<(CArchive& ar, const VEK_RECT& rect)
{
    return ar << (int)rect.left << (int)rect.top << (int)rect.right << (int)rect.bottom;
}

CArchive& operator>>(CArchive& ar, VEK_RECT& rect)
{
    int left, top, right, bottom;
    ar >> left >> top >> right >> bottom;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return ar;
}
