// CStringArray: a growable list of CString.
//
// Every slot, also those beyond the size in use, is a constructed CString.
// A full array grows by its grow-by (4 unless SetSize changed it; a grow-by
// of 0 or less grows by 1), copying every slot into a new block. Index
// arguments outside the valid range make SetElementAt, InsertAt and RemoveAt
// do nothing; ElementAt and operator[] do not check their index.
#pragma once

#include "framework/Object.h"
#include "framework/String.h"

class CStringArray : public CObject
{
public:
    CStringArray();
    CStringArray(const CStringArray&) = delete;
    virtual ~CStringArray();

// Attributes
    int GetSize() const;
    int GetUpperBound() const;
    // Re-allocates to newSize slots, keeping the texts of the first
    // min(newSize, allocated) slots; never adds elements in use. A growBy
    // other than -1 replaces the stored one.
    void SetSize(int newSize, int growBy = -1);

// Operations
    void FreeExtra();
    void RemoveAll();                   // slots and their buffers stay
    // No range check.
    CString& ElementAt(int index);
    CString& operator[](int index);
    const CString& operator[](int index) const;

    // The text may be one of this array's own elements.
    void Add(const char* text);
    void Add(const CString& text);
    CStringArray& operator+=(const CString& text);
    // Inserts before index, 0 <= index <= size.
    void InsertAt(int index, const char* text);
    void InsertAt(int index, const CString& text);
    // Removes the one element at index; the count is ignored.
    void RemoveAt(int index, int count = 1);
    // Assigns the slot when 0 <= index < size.
    void SetElementAt(int index, const char* text);
    void SetElementAt(int index, const CString& text);
    // Copies the elements (not grow-by or allocation); self-assignment keeps them.
    CStringArray& operator=(const CStringArray& other);

private:
    // Makes sure one more element fits; 0 when the array cannot grow.
    int GrowForOne();
    void InsertCopy(int index, const CString& copy);

    int m_size;
    int m_allocated;
    int m_growBy;
    CString* m_elements;                // owned, m_allocated slots
};

// Called before each Add to a list whose final length is not known in advance
// (and that does not shrink meanwhile): at 8, 16, 32, ... elements it
// re-allocates the list to twice its size, with that growth as its grow-by.
// Growing by four slots would copy every slot each time, so n elements would
// cost about n * n / 8 slot copies; this way they cost about 2n, and the slots
// stay within twice the elements.
void PrepareToAdd(CStringArray& list);
