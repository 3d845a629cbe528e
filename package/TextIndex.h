// The first row of a CStringArray whose text equals a given one, ASCII case
// ignored, found through a hash table of the rows' folded texts: one text
// comparison per hit instead of one per row. The loader finds each program
// object's parent this way (a package of 50,000 folders, 1 MB, took seconds
// row by row), and the engine the backup names it has already given.
#pragma once

#include <stdint.h>

#include "framework/StringArray.h"

class CTextIndex
{
public:
    enum Compare
    {
        kAsciiCase,     // equal texts, A-Z and a-z taken as one
        kSameName       // paths of one file, by the name rule (package/SameName.h)
    };

    // rows must only grow while the index lives; rows added since the last
    // Find are taken in by the next one.
    explicit CTextIndex(const CStringArray& rows, Compare compare = kAsciiCase);
    ~CTextIndex();
    CTextIndex(const CTextIndex&) = delete;
    CTextIndex& operator=(const CTextIndex&) = delete;

    // The first row equal to text (as the index compares), -1 when there is none.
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

    uint32_t Hash(const char* text) const;
    int Equal(int row, const char* text);
    // Enters the row unless an earlier row has its text already.
    void Insert(int row);
    int Grow();

    const CStringArray& m_rows;
    Compare m_compare;
    Slot* m_slots;          // owned, m_capacity slots (a power of two), at most half in use
    int m_capacity;
    int m_used;
    int m_indexed;          // rows taken in so far
    int m_unindexed;        // 1 after an allocation failed: Find compares every row
    long m_comparisons;
};
