// CPtrArray: a growable list of untyped pointers. It owns its slot block
// only, never the objects pointed to.
//
// Grows as CStringArray does (8 slots, then by the grow-by, 4 by default; a
// grow-by of 0 or less grows by 1). InsertAt, RemoveAt and SetAt do nothing
// for an index outside the valid range; ElementAt and operator[] do not
// check their index.
#pragma once

#include "framework/Object.h"

class CPtrArray : public CObject
{
public:
    CPtrArray();
    CPtrArray(const CPtrArray&) = delete;
    virtual ~CPtrArray();

// Attributes
    int GetSize() const;
    int GetUpperBound() const;
    // Re-allocates to newSize slots, keeping the first min(newSize,
    // allocated); never adds elements in use. A growBy other than -1
    // replaces the stored one.
    void SetSize(int newSize, int growBy = -1);

// Operations
    void FreeExtra();
    void RemoveAll();
    // No range check.
    void* ElementAt(int index) const;
    void* operator[](int index) const;
    // Stores the pointer when 0 <= index < size.
    void SetAt(int index, void* pointer);

    void Add(void* pointer);
    CPtrArray& operator+=(void* pointer);
    // Inserts before index, 0 <= index <= size.
    void InsertAt(int index, void* pointer);
    // Removes the one element at index (the count is ignored); the vacated
    // last slot becomes null.
    void RemoveAt(int index, int count = 1);
    // Copies the elements (not grow-by or allocation); self-assignment keeps them.
    CPtrArray& operator=(const CPtrArray& other);

private:
    int GrowForOne();

    int m_size;
    int m_allocated;
    int m_growBy;
    void** m_elements;                  // owned block of m_allocated slots
};
