/*
 * Keeps untyped pointers in one block, with m_size slots in use out of m_allocated. Add and
 * InsertAt get room through GrowForOne, which enlarges the block through SetSize; if memory runs
 * out, the array stays as it was and the pointer is not added. What the pointers refer to is never
 * freed here.
 */
#include "framework/PtrArray.h"

#include <stdlib.h>
#include <string.h>

// If calloc fails, m_allocated stays 0 and the first Add tries again with 4 slots.
CPtrArray::CPtrArray()
    : m_size(0), m_allocated(0), m_growBy(4), m_elements((void**)calloc(8, sizeof(void*)))
{
    if (m_elements)
        m_allocated = 8;
}

CPtrArray::~CPtrArray()
{
    free(m_elements);
}

int CPtrArray::GetSize() const
{
    return m_size;
}

int CPtrArray::GetUpperBound() const
{
    return m_size - 1;
}

// Sets the capacity, not the count: m_size can only shrink here. A growBy of -1 keeps the current
// step.
void CPtrArray::SetSize(int newSize, int growBy)
{
    if (growBy != -1)
        m_growBy = growBy;
    if (newSize < 0)
        return;
    // calloc checks the size product; a block of 0 slots is still a block.
    void** block = (void**)calloc(newSize ? (size_t)newSize : 1, sizeof(void*));
    if (!block)
        return;                         // keep the old slots
    int keep = newSize < m_allocated ? newSize : m_allocated;
    // Skipped when nothing was allocated, as m_elements may then be null.
    if (keep > 0)
        memcpy(block, m_elements, (size_t)keep * sizeof(void*));
    free(m_elements);
    m_elements = block;
    m_allocated = newSize;
    if (m_size > newSize)
        m_size = newSize;
}

int CPtrArray::GrowForOne()
{
    if (m_size < m_allocated)
        return 1;
    int step = m_growBy > 0 ? m_growBy : 1;
    // Tests before adding, since the sum could overflow int.
    if (m_allocated > 0x7fffffff - step)
        return 0;
    // A full array of 8 slots with step 4 goes to 12.
    SetSize(m_allocated + step);
    return m_size < m_allocated ? 1 : 0;
}

void CPtrArray::FreeExtra()
{
}

void CPtrArray::RemoveAll()
{
    // The block is kept for reuse.
    m_size = 0;
}

void* CPtrArray::ElementAt(int index) const
{
    // No range check: index must be from 0 to m_size - 1.
    return m_elements[index];
}

void* CPtrArray::operator[](int index) const
{
    return m_elements[index];
}

void CPtrArray::SetAt(int index, void* pointer)
{
    if (index < 0 || index >= m_size)
        return;
    m_elements[index] = pointer;
}

void CPtrArray::Add(void* pointer)
{
    if (!GrowForOne())
        return;
    m_elements[m_size++] = pointer;
}

CPtrArray& CPtrArray::operator+=(void* pointer)
{
    Add(pointer);
    return *this;
}

void CPtrArray::InsertAt(int index, void* pointer)
{
    // An index equal to m_size appends.
    if (index < 0 || index > m_size)
        return;
    if (!GrowForOne())
        return;
    // Runs from the top down so that no pointer is overwritten before it has moved.
    for (int i = m_size - 1; i >= index; i--)
        m_elements[i + 1] = m_elements[i];
    m_elements[index] = pointer;
    m_size++;
}

void CPtrArray::RemoveAt(int index, int)
{
    if (index < 0 || index >= m_size)
        return;
    for (int i = index; i < m_size - 1; i++)
        m_elements[i] = m_elements[i + 1];
    m_elements[m_size - 1] = nullptr;
    m_size--;
}

CPtrArray& CPtrArray::operator=(const CPtrArray& other)
{
    // Without this test, RemoveAll would empty the source too.
    if (&other == this)
        return *this;
    RemoveAll();
    for (int i = 0; i < other.m_size; i++)
        Add(other.m_elements[i]);
    return *this;
}
