/*
 * Finds the first row with a given text through an open-addressed hash table that holds row
 * numbers and hashes but no texts. A lookup first enters the rows added since the last one, in row
 * order, so that the earliest of equal rows is the one stored. It then probes from the hash's slot
 * up to the first empty one. If the table cannot grow it is dropped, and lookups compare the rows
 * themselves.
 */
#include "package/TextIndex.h"

#include <stdlib.h>

#include "package/SameName.h"

namespace {

char Fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

CTextIndex::CTextIndex(const CStringArray& rows, Compare compare)
    : m_rows(rows), m_compare(compare), m_slots(0), m_capacity(0), m_used(0), m_indexed(0), m_unindexed(0), m_comparisons(0)
{
}

CTextIndex::~CTextIndex()
{
    free(m_slots);
}

// FNV-1a over the folded bytes, then mixed so that the low bits (the slot)
// depend on every byte.
uint32_t CTextIndex::Hash(const char* text) const
{
    uint32_t h = 2166136261u;
    // Texts that Equal takes as the same must get the same hash here, or Find would miss a row; so
    // each way to compare has its own hash.
    if (m_compare == kSameName) {
        h = NameKeyHash(text);
    } else {
        for (const char* p = text; *p != 0; ++p) {
            h ^= static_cast<unsigned char>(Fold(*p));
            h *= 16777619u;
        }
    }
    h ^= h >> 16;
    h *= 0x85ebca6bu;
    h ^= h >> 13;
    h *= 0xc2b2ae35u;
    h ^= h >> 16;
    return h;
}

int CTextIndex::Equal(int row, const char* text)
{
    ++m_comparisons;
    if (m_compare == kSameName) {
        const char* rowText = m_rows[row];
        return rowText != 0 && IsSameName(rowText, text);
    }
    return m_rows[row].EqualsIgnoreCase(text);
}

int CTextIndex::Grow()
{
    // A table of 2^26 slots still doubles to 2^27, the last size; after that Insert treats the
    // refusal like a failed allocation.
    if (m_capacity > (1 << 26))
        return 0;
    const int capacity = m_capacity ? 2 * m_capacity : 64;
    Slot* slots = static_cast<Slot*>(calloc(static_cast<size_t>(capacity), sizeof(Slot)));
    if (!slots)
        return 0;
    // The entries have distinct texts: each goes to the first free slot of its probe.
    const uint32_t mask = static_cast<uint32_t>(capacity - 1);
    for (int i = 0; i < m_capacity; ++i) {
        if (m_slots[i].row == 0)
            continue;
        uint32_t at = m_slots[i].hash & mask;
        while (slots[at].row != 0)
            at = (at + 1) & mask;
        slots[at] = m_slots[i];
    }
    free(m_slots);
    m_slots = slots;
    m_capacity = capacity;
    return 1;
}

void CTextIndex::Insert(int row)
{
    // At most half the slots fill, so a probe always meets an empty one and ends: with 64 slots
    // and 32 used, 2 * 33 exceeds 64 and the table doubles first.
    if (2 * (m_used + 1) > m_capacity && !Grow()) {
        free(m_slots);
        m_slots = 0;
        m_capacity = 0;
        m_unindexed = 1;
        return;
    }
    const char* text = m_rows[row];
    if (!text)
        return;                         // a string left without a buffer equals nothing
    const uint32_t hash = Hash(text);
    const uint32_t mask = static_cast<uint32_t>(m_capacity - 1);
    uint32_t at = hash & mask;
    for (; m_slots[at].row != 0; at = (at + 1) & mask) {
        if (m_slots[at].hash == hash && Equal(m_slots[at].row - 1, text))
            return;                     // the earlier row stays the answer
    }
    m_slots[at].hash = hash;
    m_slots[at].row = row + 1;
    ++m_used;
}

int CTextIndex::Find(const char* text)
{
    const int rows = m_rows.GetSize();
    for (; m_indexed < rows && !m_unindexed; ++m_indexed)
        Insert(m_indexed);
    if (m_unindexed) {
        for (int row = 0; row < rows; ++row) {
            if (Equal(row, text))
                return row;
        }
        return -1;
    }
    // No row was entered, so there is no table to probe and no mask to take from its size.
    if (m_capacity == 0)
        return -1;
    const uint32_t hash = Hash(text);
    const uint32_t mask = static_cast<uint32_t>(m_capacity - 1);
    for (uint32_t at = hash & mask; m_slots[at].row != 0; at = (at + 1) & mask) {
        if (m_slots[at].hash == hash && Equal(m_slots[at].row - 1, text))
            return m_slots[at].row - 1;
    }
    return -1;
}
