// The check block: the last item of a package that zapack writes, directly
// behind the last body. It carries the CRC-32 of every package byte before
// it, so that the installer can tell a whole package from a damaged one
// before it shows a page or writes a file. A package without it (one that
// ends with its last body) is read as it always was.
//
// Layout, all numbers little-endian:
//   0       8  kCheckMagic
//   8       4  length L of the whole block, kCheckBlockMin to kCheckBlockMax
//   12      4  CRC-32 of the package bytes before the block: the standard
//              CRC-32 (the table of FieldReader, started from 0xFFFFFFFF and
//              inverted at the end), so that any CRC-32 tool can recompute it
//   16      8  how many bytes that is: the block's offset in the package
//   24  L - 32 zero bytes, so that an installer's length can be made a
//              multiple of 8 (a signing tool then pads nothing)
//   L - 8   4  L once more
//   L - 4   4  kCheckTailTag
// The walk over the bodies finds the block's start; its last eight bytes
// find it from the package's end. Both must agree.
#pragma once

#include <stdint.h>

const char kCheckMagic[8] = {'O', 'N', 'D', 'X', 'C', 'H', 'K', '\x01'};
const char kCheckTailTag[4] = {'O', 'N', 'D', 'X'};
const uint32_t kCheckBlockMin = 32;
const uint32_t kCheckBlockMax = kCheckBlockMin + 7;
// The start value of the CRC, and what the result is XORed with.
const uint32_t kCheckCrcStart = 0xFFFFFFFFu;
const uint32_t kCheckCrcInvert = 0xFFFFFFFFu;

struct CheckBlock
{
    uint32_t length;
    uint32_t crc;
    uint64_t covered;
};

// Reads a block from exactly `size` bytes. Returns 1 when they form one:
// the magic, a length equal to size, zero padding, the length repeated and
// the tail tag. The stored CRC and covered length are given back unchecked.
int ParseCheckBlock(const uint8_t* bytes, uint32_t size, CheckBlock* block);

// The block's length as its last eight bytes state it (the repeated length
// and the tail tag), or 0 when they are no block's end.
uint32_t CheckBlockLengthFromTail(const uint8_t tail[8]);

// The block's bytes for a CRC over `covered` package bytes, with `padding`
// zero bytes (0 to 7). out has room for kCheckBlockMax bytes; returns the length.
uint32_t MakeCheckBlock(uint32_t crc, uint64_t covered, uint32_t padding, uint8_t* out);
