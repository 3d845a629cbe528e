// CRC-32 and the checksummed field readers of the project record.
#include "package/FieldReader.h"

#include <stdlib.h>
#include <string.h>

#include "package/PackageLayout.h"

namespace {

struct CrcTable
{
    uint32_t entry[256];
};

// Entry i is the byte i run through eight reflected shift steps with the
// reflected polynomial 0xEDB88320 (the table zlib's crc32 uses).
constexpr CrcTable MakeCrcTable()
{
    CrcTable table = {};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? (0xEDB88320u ^ (c >> 1)) : (c >> 1);
        table.entry[i] = c;
    }
    return table;
}

constexpr CrcTable kCrcTable = MakeCrcTable();
static_assert(kCrcTable.entry[1] == 0x77073096u, "CRC-32 table");
static_assert(kCrcTable.entry[255] == 0x2D02EF8Du, "CRC-32 table");

// Slicing by eight: slice k, entry i is the CRC of byte i followed by k
// zero bytes, so eight table lookups fold eight bytes at once. Made from
// the table above on the first call, on the heap (8 KiB that the programs'
// files need not carry); the programs that call it have one thread. Null
// while not made, or when there was no memory for it.
typedef uint32_t CrcSlice[256];
CrcSlice* g_slices = nullptr;

CrcSlice* Slices()
{
    if (g_slices != nullptr)
        return g_slices;
    CrcSlice* t = static_cast<CrcSlice*>(malloc(8 * sizeof(CrcSlice)));
    if (t == nullptr)
        return nullptr;
    for (int i = 0; i < 256; ++i)
        t[0][i] = kCrcTable.entry[i];
    for (int k = 1; k < 8; ++k)
        for (int i = 0; i < 256; ++i)
            t[k][i] = kCrcTable.entry[t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
    g_slices = t;
    return t;
}

void SetDamaged(int* damaged)
{
    if (damaged)
        *damaged = 1;
}

}  // namespace

uint32_t Crc32(uint8_t c, uint32_t crc)
{
    return kCrcTable.entry[(c ^ crc) & 0xFF] ^ (crc >> 8);
}

uint32_t BufferCrc32(const void* p, int32_t n, uint32_t crc)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    while (n > 0) {
        crc = Crc32(*bytes++, crc);
        --n;
    }
    return crc;
}

uint32_t FastBufferCrc32(const void* p, size_t n, uint32_t crc)
{
    const CrcSlice* t = Slices();
    const uint8_t* b = static_cast<const uint8_t*>(p);
    while (t != nullptr && n >= 8) {
        const uint32_t low = crc ^ LoadLittleEndian32(b);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
              t[3][b[4]] ^ t[2][b[5]] ^ t[1][b[6]] ^ t[0][b[7]];
        b += 8;
        n -= 8;
    }
    while (n > 0) {
        crc = Crc32(*b++, crc);
        --n;
    }
    return crc;
}

uint32_t StringCrc32(const char* s, uint32_t crc)
{
    return BufferCrc32(s, static_cast<int32_t>(strlen(s)), crc);
}

// The bytes are folded as they are stored; after a short read the value is 0
// and its four zero bytes are folded (the caller rejects the record anyway).
uint32_t ReadInt(FILE* stream, int32_t* value, uint32_t crc, int* damaged)
{
    uint8_t bytes[4] = {0, 0, 0, 0};
    if (fread(bytes, 1, 4, stream) != 4) {
        memset(bytes, 0, sizeof bytes);
        SetDamaged(damaged);
    }
    *value = static_cast<int32_t>(LoadLittleEndian32(bytes));
    return BufferCrc32(bytes, 4, crc);
}

uint32_t ReadInt(FILE* stream, uint32_t* value, uint32_t crc, int* damaged)
{
    int32_t stored = 0;
    crc = ReadInt(stream, &stored, crc, damaged);
    *value = static_cast<uint32_t>(stored);
    return crc;
}

// A refused length stops the read at the length field: the text is not
// skipped, since a damaged record is not read any further.
uint32_t ReadString(FILE* stream, char* buffer, int size, uint32_t crc, int* damaged)
{
    if (size > 0)
        buffer[0] = 0;

    uint8_t bytes[4];
    if (fread(bytes, 1, 4, stream) != 4) {
        SetDamaged(damaged);
        return crc;
    }
    int32_t n = static_cast<int32_t>(LoadLittleEndian32(bytes));
    // n + 1 > size, written so that it cannot overflow.
    if (n < 0 || size <= 0 || n > size - 1) {
        SetDamaged(damaged);
        return crc;
    }
    if (fread(buffer, 1, static_cast<size_t>(n) + 1, stream) != static_cast<size_t>(n) + 1 || buffer[n] != 0) {
        buffer[0] = 0;
        SetDamaged(damaged);
        return crc;
    }
    return StringCrc32(buffer, crc);
}
