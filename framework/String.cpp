/*
 * Holds a counted text in a malloc'd buffer and ends each text it writes with a zero. Assignments
 * come down to Assign and appends to AppendBytes; both get their room from Reserve. Comparisons
 * and most searches pass a pointer and a length to a shared byte-wise helper, TextLength having
 * turned null into length 0. A null m_buffer marks a string whose first allocation failed, and
 * later assignments do not try again. Substring and the case conversions write into the string
 * that Result supplies.
 */
#include "framework/String.h"

#include <new>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

// What a string without a buffer hands out, so that callers never get null.
char s_noBuffer[1];

int TextLength(const char* text)
{
    return text ? (int)strlen(text) : 0;
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
}

}  // namespace

CString::CString()
    : m_length(0), m_capacity(0), m_buffer((char*)malloc(129)), m_result(nullptr)
{
    // Capacity leaves out the terminator, hence 128 for 129 bytes. After a failed allocation it
    // stays 0.
    if (m_buffer) {
        m_capacity = 128;
        m_buffer[0] = 0;
    }
}

CString::CString(const char* text)
    : m_length(0), m_capacity(0), m_buffer(nullptr), m_result(nullptr)
{
    int n = TextLength(text);
    m_buffer = (char*)malloc((size_t)n + 1);
    if (m_buffer) {
        if (n)
            memcpy(m_buffer, text, (size_t)n);
        m_buffer[n] = 0;
        m_length = n;
        m_capacity = n;
    }
}

CString::~CString()
{
    free(m_buffer);
    // A result can own a result too, as after s.Substring(1).ToLowerCase(), so this delete runs
    // down the whole chain.
    delete m_result;
}

int CString::GetLength() const
{
    return m_length;
}

int CString::IsEmpty() const
{
    return (m_length == 0 || !m_buffer) ? 1 : 0;
}

char CString::GetAt(int index) const
{
    if (!m_buffer || index < 0 || index >= m_length)
        return 0;
    return m_buffer[index];
}

char CString::operator[](int index) const
{
    return GetAt(index);
}

char* CString::GetBuffer(int)
{
    if (!m_buffer) {
        // Callers can write to this shared byte, so it is zeroed again for each request.
        s_noBuffer[0] = 0;
        return s_noBuffer;
    }
    // Writing through this pointer does not update m_length.
    return m_buffer;
}

CString::operator char*()
{
    return GetBuffer(0);
}

CString::operator const char*() const
{
    return m_buffer ? m_buffer : "";
}

void CString::Empty()
{
    if (!m_buffer)
        return;
    m_length = 0;
    m_buffer[0] = 0;
}

// Offset of text in our buffer, or -1 when it lies elsewhere.
long CString::OffsetInside(const char* text) const
{
    // Compared as integers, because ordering pointers into unrelated blocks is not defined. The
    // upper bound is inclusive: the last byte of the block, at offset m_capacity, is still ours.
    uintptr_t p = (uintptr_t)text, b = (uintptr_t)m_buffer;
    return (m_buffer && p >= b && p <= b + (uintptr_t)m_capacity) ? (long)(p - b) : -1;
}

int CString::Reserve(int n)
{
    if (n <= m_capacity)
        return 1;
    // realloc may move the block, which ends the life of every pointer into the old one. Callers
    // therefore take their offset first.
    char* grown = (char*)realloc(m_buffer, (size_t)n + 1);
    if (!grown)
        return 0;                   // the old buffer and text stay as they were
    m_buffer = grown;
    m_capacity = n;
    return 1;
}

void CString::Assign(const char* text, int n)
{
    if (!m_buffer)
        return;
    // A text inside our buffer moves with it when the buffer is re-allocated.
    long offset = OffsetInside(text);
    if (!Reserve(n))
        return;
    if (offset >= 0)
        text = m_buffer + offset;
    // Source and target may overlap. Assigning "abcdef" its own tail from offset 2 moves 4 bytes
    // to the front, then ends the text at 4, giving "cdef".
    if (n)
        memmove(m_buffer, text, (size_t)n);
    m_buffer[n] = 0;
    m_length = n;
}

void CString::AppendBytes(const char* text, int n)
{
    if (!m_buffer || n <= 0)
        return;
    // Written as a subtraction because m_length + n itself could overflow.
    if (n > 0x7fffffff - m_length)
        return;
    long offset = OffsetInside(text);
    if (!Reserve(m_length + n))
        return;
    if (offset >= 0)
        text = m_buffer + offset;
    // The count was taken before the copy, so a string can be appended to itself: "ab" copies 2
    // bytes to offset 2, over the old terminator, and ends with length 4.
    memmove(m_buffer + m_length, text, (size_t)n);
    m_length += n;
    m_buffer[m_length] = 0;
}

void CString::CopyFrom(const char* text)
{
    Assign(text ? text : "", TextLength(text));
}

void CString::CopyFrom(const CString& other)
{
    if (&other == this)
        return;
    if (!other.m_buffer)
        Assign("", 0);
    else
        Assign(other.m_buffer, other.m_length);
}

CString& CString::operator=(const char* text)
{
    CopyFrom(text);
    return *this;
}

CString& CString::operator=(const CString& other)
{
    CopyFrom(other);
    return *this;
}

void CString::Append(const char* text)
{
    // A null text arrives as length 0, and AppendBytes returns before it uses the pointer.
    AppendBytes(text, TextLength(text));
}

void CString::Append(const CString& other)
{
    if (other.m_buffer)
        AppendBytes(other.m_buffer, other.m_length);
}

CString& CString::operator+=(const char* text)
{
    Append(text);
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    Append(other);
    return *this;
}

int CString::Compare(const char* text, int n) const
{
    // The answer is 1 for equal and 0 for different, not an ordering. Different lengths settle it
    // without reading the text, and a null text has length 0, so memcmp never gets it.
    if (!m_buffer || n != m_length)
        return 0;
    return (n == 0 || memcmp(m_buffer, text, (size_t)n) == 0) ? 1 : 0;
}

int CString::CompareNoCase(const char* text, int n) const
{
    if (!m_buffer || n != m_length)
        return 0;
    for (int i = 0; i < n; i++) {
        if (FoldAscii(m_buffer[i]) != FoldAscii(text[i]))
            return 0;
    }
    return 1;
}

int CString::Equals(const char* text) const
{
    return Compare(text, TextLength(text));
}

int CString::Equals(const CString& other) const
{
    // A string without a buffer equals nothing, not even another one like it, whereas StartsWith
    // takes it as an empty prefix.
    if (!other.m_buffer)
        return 0;
    return Compare(other.m_buffer, other.m_length);
}

int CString::operator==(const char* text) const
{
    return Equals(text);
}

int CString::operator==(const CString& other) const
{
    return Equals(other);
}

int CString::EqualsIgnoreCase(const char* text) const
{
    return CompareNoCase(text, TextLength(text));
}

int CString::EqualsIgnoreCase(const CString& other) const
{
    if (!other.m_buffer)
        return 0;
    return CompareNoCase(other.m_buffer, other.m_length);
}

int CString::StartsWith(const char* text) const
{
    if (!m_buffer)
        return 0;
    int n = TextLength(text);
    // The length test comes first so that memcmp cannot read past the end of this text.
    if (n > m_length)
        return 0;
    return (n == 0 || memcmp(m_buffer, text, (size_t)n) == 0) ? 1 : 0;
}

int CString::StartsWith(const CString& other) const
{
    if (!m_buffer)
        return 0;
    if (!other.m_buffer || other.m_length == 0)
        return 1;
    if (other.m_length > m_length)
        return 0;
    return memcmp(m_buffer, other.m_buffer, (size_t)other.m_length) == 0 ? 1 : 0;
}

int CString::Find(const char* text, int n) const
{
    if (!m_buffer)
        return -1;
    // The last start tried is m_length - n: a 2-byte text in "abc" is tried at 0 and 1. A longer
    // text gives no pass at all, and the empty text is found at 0.
    for (int i = 0; i + n <= m_length; i++) {
        if (n == 0 || memcmp(m_buffer + i, text, (size_t)n) == 0)
            return i;
    }
    return -1;
}

// Where the last occurrence begins; occurrences may overlap ("aa" in "aaa"
// is last found at 1). The empty text is found at every position, last at
// length.
int CString::FindLast(const char* text, int n) const
{
    if (!m_buffer)
        return -1;
    // Starts below zero when the text is longer than ours, so the loop is skipped.
    for (int i = m_length - n; i >= 0; i--) {
        if (n == 0 || memcmp(m_buffer + i, text, (size_t)n) == 0)
            return i;
    }
    return -1;
}

int CString::IndexOf(char c) const
{
    if (!m_buffer)
        return -1;
    // The bound is inclusive so that the terminator can be found too.
    for (int i = 0; i <= m_length; i++) {
        if (m_buffer[i] == c)
            return i;
    }
    return -1;
}

int CString::IndexOf(const char* text) const
{
    return Find(text, TextLength(text));
}

int CString::IndexOf(const CString& other) const
{
    if (!other.m_buffer)
        return Find("", 0);
    return Find(other.m_buffer, other.m_length);
}

int CString::LastIndexOf(char c) const
{
    if (!m_buffer)
        return -1;
    if (c == 0)
        return m_length;            // the terminating zero
    for (int i = m_length - 1; i >= 0; i--) {
        if (m_buffer[i] == c)
            return i;
    }
    return -1;
}

int CString::LastIndexOf(const char* text) const
{
    return FindLast(text, TextLength(text));
}

int CString::LastIndexOf(const CString& other) const
{
    if (!other.m_buffer)
        return FindLast("", 0);
    return FindLast(other.m_buffer, other.m_length);
}

// The result string. Should even that allocation fail, a shared spare stands
// in so that the caller still gets a valid (empty) string.
CString& CString::Result()
{
    // Created on first need; after a failure the next call tries again. The spare below is shared
    // by all strings, so its answer can be replaced through a different string.
    if (!m_result)
        m_result = new (std::nothrow) CString();
    if (!m_result) {
        static CString s_spare;
        s_spare.Empty();
        return s_spare;
    }
    return *m_result;
}

CString& CString::Substring(int start)
{
    CString& result = Result();
    // Substring(2) of "hello" gives "llo"; a start equal to the length gives the empty text.
    if (m_buffer && start >= 0 && start < m_length)
        result.Assign(m_buffer + start, m_length - start);
    else
        result.Empty();
    return result;
}

CString& CString::Substring(int start, int end)
{
    CString& result = Result();
    if (!m_buffer || start < 0 || start >= m_length || end < 0 || end > m_length) {
        result.Empty();
        return result;
    }
    // Cut at end for the copy (end < start leaves the rest of the text), then
    // put the character back.
    char saved = m_buffer[end];
    // For "abcdef", Substring(1, 3) puts the zero at 3 and copies "bc". Substring(3, 1) puts it at
    // 1, before the start, so the copy runs on to "def". An end equal to the length only rewrites
    // the terminator.
    m_buffer[end] = 0;
    result.CopyFrom(m_buffer + start);
    m_buffer[end] = saved;
    return result;
}

CString& CString::ToLowerCase()
{
    CString& result = Result();
    // The conversion works on a copy, so this text stays as it is. Only ASCII letters change, byte
    // for byte, which keeps the length valid.
    result.CopyFrom(*this);
    if (result.m_buffer && m_buffer) {
        for (int i = 0; i < result.m_length; i++) {
            char c = result.m_buffer[i];
            if (c >= 'A' && c <= 'Z')
                result.m_buffer[i] = (char)(c - 'A' + 'a');
        }
    }
    return result;
}

CString& CString::ToUpperCase()
{
    CString& result = Result();
    result.CopyFrom(*this);
    if (result.m_buffer && m_buffer) {
        for (int i = 0; i < result.m_length; i++) {
            char c = result.m_buffer[i];
            if (c >= 'a' && c <= 'z')
                result.m_buffer[i] = (char)(c - 'a' + 'A');
        }
    }
    return result;
}
