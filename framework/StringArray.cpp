/*
 * Keeps texts in one block of constructed CString slots, the first m_size of which are in use. Add
 * and InsertCopy ask GrowForOne for a free slot, and that calls SetSize when the block is full.
 * SetSize copies the slots into a new block and deletes the old one, so element references and
 * text pointers taken earlier no longer hold. This is why a text passed in is first copied to a
 * local string wherever slots may move.
 */
#include "framework/StringArray.h"

#include <new>

CStringArray::CStringArray()
    : m_size(0), m_allocated(0), m_growBy(4), m_elements(new (std::nothrow) CString[8])
{
    if (m_elements)
        m_allocated = 8;
}

CStringArray::~CStringArray()
{
    delete[] m_elements;
}

int CStringArray::GetSize() const
{
    return m_size;
}

int CStringArray::GetUpperBound() const
{
    return m_size - 1;
}

void CStringArray::SetSize(int newSize, int growBy)
{
    if (growBy != -1)
        m_growBy = growBy;
    if (newSize < 0)
        return;
    CString* block = new (std::nothrow) CString[newSize];
    if (!block)
        return;                         // keep the old slots
    int keep = newSize < m_allocated ? newSize : m_allocated;
    // After a failed first allocation m_allocated is 0, so the null m_elements is not read here.
    for (int i = 0; i < keep; i++)
        block[i] = m_elements[i];
    delete[] m_elements;
    m_elements = block;
    m_allocated = newSize;
    if (m_size > newSize)
        m_size = newSize;
}

int CStringArray::GrowForOne()
{
    if (m_size < m_allocated)
        return 1;
    int step = m_growBy > 0 ? m_growBy : 1;
    if (m_allocated > 0x7fffffff - step)
        return 0;
    SetSize(m_allocated + step);
    // SetSize reports no failure, so success is judged by whether a slot is now free.
    return m_size < m_allocated ? 1 : 0;
}

void CStringArray::FreeExtra()
{
}

void CStringArray::RemoveAll()
{
    // The old texts stay in their slots until a later Add overwrites them.
    m_size = 0;
}

CString& CStringArray::ElementAt(int index)
{
    return m_elements[index];
}

CString& CStringArray::operator[](int index)
{
    return m_elements[index];
}

const CString& CStringArray::operator[](int index) const
{
    return m_elements[index];
}

void CStringArray::Add(const char* text)
{
    if (m_size < m_allocated) {
        m_elements[m_size++] = text;
        return;
    }
    // Growing frees the old slots, and the text may live in one of them.
    CString copy;
    // Assigned in a separate step because CString cannot be copy-constructed.
    copy = text;
    if (!GrowForOne())
        return;
    m_elements[m_size++] = copy;
}

void CStringArray::Add(const CString& text)
{
    Add(static_cast<const char*>(text));
}

CStringArray& CStringArray::operator+=(const CString& text)
{
    Add(text);
    return *this;
}

void CStringArray::InsertAt(int index, const char* text)
{
    if (index < 0 || index > m_size)
        return;
    // Growing and shifting both rewrite slots the text may live in.
    CString copy;
    copy = text;
    InsertCopy(index, copy);
}

void CStringArray::InsertAt(int index, const CString& text)
{
    if (index < 0 || index > m_size)
        return;
    CString copy;
    copy = text;
    InsertCopy(index, copy);
}

void CStringArray::InsertCopy(int index, const CString& copy)
{
    if (!GrowForOne())
        return;
    // Runs from the end so that each text is moved before its slot is overwritten: with 3 elements
    // and index 1, slot 2 goes to 3, then 1 to 2.
    for (int i = m_size - 1; i >= index; i--)
        m_elements[i + 1] = m_elements[i];
    m_elements[index] = copy;
    m_size++;
}

void CStringArray::RemoveAt(int index, int)
{
    if (index < 0 || index >= m_size)
        return;
    for (int i = index; i < m_size - 1; i++)
        m_elements[i] = m_elements[i + 1];
    // After the shift the last slot still repeats its neighbour's text; emptying it keeps its
    // buffer for reuse.
    m_elements[m_size - 1].Empty();
    m_size--;
}

void CStringArray::SetElementAt(int index, const char* text)
{
    if (index < 0 || index >= m_size)
        return;
    m_elements[index] = text;
}

void CStringArray::SetElementAt(int index, const CString& text)
{
    if (index < 0 || index >= m_size)
        return;
    m_elements[index] = text;
}

CStringArray& CStringArray::operator=(const CStringArray& other)
{
    if (&other == this)
        return *this;
    RemoveAll();
    for (int i = 0; i < other.m_size; i++)
        Add(other.m_elements[i]);
    return *this;
}

void PrepareToAdd(CStringArray& list)
{
    const int size = list.GetSize();
    // Only at a power of two from 8 on; beyond 2^29 elements the doubled count
    // would not be an int.
    if (size < 8 || size > (1 << 29) || (size & (size - 1)) != 0)
        return;
    // At 8 elements this gives 16 slots and a grow-by of 8. The next size that passes the test is
    // 16, which gives 32.
    list.SetSize(2 * size, size);
}
