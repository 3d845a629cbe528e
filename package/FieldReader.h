// CRC-32 (standard table, no inversion; the caller threads the value) and the
// checksummed readers of the project record's fields.
#pragma once

#include <stdio.h>
#include <stdint.h>

#include "framework/Limits.h"

uint32_t Crc32(uint8_t c, uint32_t crc);
uint32_t BufferCrc32(const void* p, int32_t n, uint32_t crc);
uint32_t StringCrc32(const char* s, uint32_t crc);
// The same value as BufferCrc32, eight bytes a step (for whole packages).
uint32_t FastBufferCrc32(const void* p, size_t n, uint32_t crc);

// Reads a 4-byte little-endian int and folds its bytes into crc.
// On a short read *value becomes 0 and *damaged (when given) is set to 1.
uint32_t ReadInt(FILE* stream, int32_t* value, uint32_t crc, int* damaged = 0);
// The same for a value kept unsigned (the password check, a stored checksum).
uint32_t ReadInt(FILE* stream, uint32_t* value, uint32_t crc, int* damaged = 0);

// Reads a stored string (4-byte length n, n text bytes, a zero byte) into a
// buffer of `size` bytes and folds the text bytes into crc. A length that does
// not fit (n + 1 > size, or negative as a signed value), a short read or a
// missing zero byte sets *damaged (when given) to 1; the buffer then holds the
// empty text and nothing is ever written past buffer[size - 1].
uint32_t ReadString(FILE* stream, char* buffer, int size, uint32_t crc, int* damaged = 0);

// Three-argument forms, for callers that name no size. A char array is
// bounded by its own size; a plain pointer must point at kRecordTextSize
// bytes, the loader's working buffer. A stored string that does not fit is
// refused as above: the buffer holds the empty text and nothing is written
// past its end.
//
// Both are templates so that an array argument takes the array form (the
// more specialised one) rather than decaying to a pointer.
template <typename Pointer>
inline uint32_t ReadString(FILE* stream, Pointer buffer, uint32_t crc)
{
    return ReadString(stream, static_cast<char*>(buffer), kRecordTextSize, crc);
}

template <int N>
inline uint32_t ReadString(FILE* stream, char (&buffer)[N], uint32_t crc)
{
    return ReadString(stream, buffer, N, crc);
}
