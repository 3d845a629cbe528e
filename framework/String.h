// CString: an owned, growable, zero-terminated 8-bit text.
//
// The buffer comes from the runtime heap and grows to the exact size needed.
// A default string starts with room for 128 characters; one made from a text
// has no spare room. When an allocation fails the string is left without a
// buffer: every operation on it is then harmless (nothing changes, searches
// give -1, questions give 0) and GetBuffer() gives a static empty text.
//
// Substring, ToLowerCase and ToUpperCase answer in one result string owned by
// this string and reused by every later call of any of the three: a
// reference obtained earlier shows the newest answer.
//
// Strings are never copy-constructed; copy them by assignment.
#pragma once

#include "framework/Object.h"

class CArchive;

class CString : public CObject
{
public:
    CString();
    CString(const char* text);          // null counts as the empty text
    CString(const CString&) = delete;
    virtual ~CString();

// Attributes
    int GetLength() const;
    int IsEmpty() const;
    // The character at index, or the zero character outside 0 .. length - 1.
    char GetAt(int index) const;
    char operator[](int index) const;

    // The buffer itself (capacity + 1 bytes); the argument is ignored and the
    // buffer does not grow. Never null.
    char* GetBuffer(int minLength);
    operator char*();
    operator const char*() const;

// Operations
    void Empty();                       // keeps buffer and capacity
    // Texts may lie inside this string's own buffer.
    void CopyFrom(const char* text);
    void CopyFrom(const CString& other);
    CString& operator=(const char* text);
    CString& operator=(const CString& other);
    void Append(const char* text);
    void Append(const CString& other);
    CString& operator+=(const char* text);
    CString& operator+=(const CString& other);

// Comparisons and searches (null texts count as the empty text)
    int Equals(const char* text) const;
    int Equals(const CString& other) const;
    int operator==(const char* text) const;
    int operator==(const CString& other) const;
    int EqualsIgnoreCase(const char* text) const;   // folds only A-Z / a-z
    int EqualsIgnoreCase(const CString& other) const;
    int StartsWith(const char* text) const;
    int StartsWith(const CString& other) const;
    // The zero character is found at index length (the terminating zero).
    int IndexOf(char c) const;
    int IndexOf(const char* text) const;
    int IndexOf(const CString& other) const;
    // The zero character and the empty text are found at index length.
    int LastIndexOf(char c) const;
    int LastIndexOf(const char* text) const;
    int LastIndexOf(const CString& other) const;

// Answers in the result string
    CString& Substring(int start);
    // With end < start (both in range) the text from start to its end.
    // Writes a zero byte at end for the duration of the copy.
    CString& Substring(int start, int end);
    CString& ToLowerCase();
    CString& ToUpperCase();

private:
    // Replaces the text by n bytes at text (which may lie in our own buffer).
    void Assign(const char* text, int n);
    void AppendBytes(const char* text, int n);
    int Compare(const char* text, int n) const;
    int CompareNoCase(const char* text, int n) const;
    int Find(const char* text, int n) const;
    int FindLast(const char* text, int n) const;
    // Makes room for n text bytes; 0 (nothing changed) when that fails.
    int Reserve(int n);
    long OffsetInside(const char* text) const;
    CString& Result();

    int m_length;
    int m_capacity;
    char* m_buffer;                     // owned, malloc'd, capacity + 1 bytes
    CString* m_result;                  // owned, created on first use

    friend class CArchive;              // loads a counted text in place
};
