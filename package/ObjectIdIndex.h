// The loader resolves each program object's parent by the first earlier row
// of m_objectIds whose text equals the reference, ASCII case ignored. Comparing
// with every earlier row takes time in the square of the objects: a package of
// 50,000 folders (1 MB) takes seconds. This index answers the same question
// from a hash table of the rows' folded texts, one comparison per hit.
#pragma once

#include <stdint.h>

#include "framework/StringArray.h"

class CObjectIdIndex
{
public:
    // ids must only grow while the index lives; rows added since the last
    // Find are taken in by the next one.
    explicit CObjectIdIndex(const CStringArray& ids);
    ~CObjectIdIndex();
    CObjectIdIndex(const CObjectIdIndex&) = delete;
    CObjectIdIndex& operator=(const CObjectIdIndex&) = delete;

    // The first row equal to text (ASCII case ignored), -1 when there is none.
    // When memory for the table runs out, every row is compared in turn, so
    // the answer is the same either way.
    int Find(const char* text);

    // Text comparisons made so far (the tests hold them to the rows).
    long GetComparisons() const { return m_comparisons; }

private:
    struct Slot
    {
        uint32_t hash;
        int row;            // row + 1; 0 marks an empty slot
    };

    static uint32_t Hash(const char* text);
    int Equal(int row, const char* text);
    // Enters the row unless an earlier row has its text already.
    void Insert(int row);
    int Grow();

    const CStringArray& m_ids;
    Slot* m_slots;          // owned, m_capacity slots (a power of two), at most half in use
    int m_capacity;
    int m_used;
    int m_indexed;          // rows of m_ids taken in so far
    int m_unindexed;        // 1 after an allocation failed: Find compares every row
    long m_comparisons;
};
