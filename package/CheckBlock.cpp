// Reading and writing the check block.
#include "package/CheckBlock.h"

#include <string.h>

#include "package/PackageLayout.h"

namespace {

void Store32(uint8_t* b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

uint32_t CheckBlockLengthFromTail(const uint8_t tail[8])
{
    const uint32_t length = LoadLittleEndian32(tail);
    if (memcmp(tail + 4, kCheckTailTag, sizeof kCheckTailTag) != 0 || length < kCheckBlockMin ||
        length > kCheckBlockMax)
        return 0;
    return length;
}

int ParseCheckBlock(const uint8_t* bytes, uint32_t size, CheckBlock* block)
{
    // The size test comes first because it keeps the reads below inside the buffer and size - 8
    // from wrapping below zero.
    if (size < kCheckBlockMin || size > kCheckBlockMax || memcmp(bytes, kCheckMagic, sizeof kCheckMagic) != 0)
        return 0;
    if (LoadLittleEndian32(bytes + 8) != size || CheckBlockLengthFromTail(bytes + size - 8) != size)
        return 0;
    // Padding runs from 24 up to the repeated length: none in a block of 32 bytes, bytes 24 to 26
    // in one of 35.
    for (uint32_t i = 24; i < size - 8; ++i)
        if (bytes[i] != 0)
            return 0;
    block->length = size;
    block->crc = LoadLittleEndian32(bytes + 12);
    // Both halves are widened first, since shifting a 32-bit value by 32 is undefined.
    block->covered = static_cast<uint64_t>(LoadLittleEndian32(bytes + 16)) |
                     static_cast<uint64_t>(LoadLittleEndian32(bytes + 20)) << 32;
    return 1;
}

uint32_t MakeCheckBlock(uint32_t crc, uint64_t covered, uint32_t padding, uint8_t* out)
{
    // Only the low three bits of padding count, which keeps the length within kCheckBlockMax: 3
    // gives 35, while 9 counts as 1 and gives 33.
    const uint32_t length = kCheckBlockMin + (padding & 7);
    memset(out, 0, length);
    memcpy(out, kCheckMagic, sizeof kCheckMagic);
    Store32(out + 8, length);
    Store32(out + 12, crc);
    Store32(out + 16, static_cast<uint32_t>(covered));
    Store32(out + 20, static_cast<uint32_t>(covered >> 32));
    Store32(out + length - 8, length);
    memcpy(out + length - 4, kCheckTailTag, sizeof kCheckTailTag);
    return length;
}
