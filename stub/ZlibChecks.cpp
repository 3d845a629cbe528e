// The two check sums zlib's inflate calls, defined here so that the linker
// takes these instead of zlib's own objects: those are unrolled and carry
// 8 KB of tables, for speed the installer does not need. The CRC is the
// package's own (the same table as zlib's); it is only reached for gzip
// streams, which the installer never asks for. Adler-32 checks every body.
#include <stdint.h>

#include "package/FieldReader.h"

namespace {

// The largest n with 255 n (n + 1) / 2 + (n + 1) (65521 - 1) < 2^32: this
// many bytes can be summed before the sums must be reduced.
const unsigned kAdlerBlock = 5552;
const uint32_t kAdlerBase = 65521;

}  // namespace

extern "C" unsigned long crc32(unsigned long crc, const unsigned char* bytes, unsigned length)
{
    if (bytes == nullptr)
        return 0;
    // zlib's CRC is inverted before and after; the package routines are not.
    // They count in signed 32 bits, so a longer run goes in pieces.
    uint32_t value = ~(uint32_t)crc;
    while (length > 0)
    {
        const unsigned piece = length < 0x40000000u ? length : 0x40000000u;
        value = BufferCrc32(bytes, (int32_t)piece, value);
        bytes += piece;
        length -= piece;
    }
    return ~value;
}

extern "C" unsigned long adler32(unsigned long adler, const unsigned char* bytes, unsigned length)
{
    if (bytes == nullptr)
        return 1;
    uint32_t a = adler & 0xFFFF;
    uint32_t b = (adler >> 16) & 0xFFFF;
    while (length > 0)
    {
        unsigned block = length < kAdlerBlock ? length : kAdlerBlock;
        length -= block;
        while (block-- > 0)
        {
            a += *bytes++;
            b += a;
        }
        a %= kAdlerBase;
        b %= kAdlerBase;
    }
    return b << 16 | a;
}
