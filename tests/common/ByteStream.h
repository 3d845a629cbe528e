// Package bytes as the tests of both trees hand them to a reader: a stdio
// stream holding them, read from the start, and a little-endian 32-bit field
// written over bytes already there.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

namespace testbytes {

// A temporary stream holding bytes, positioned at its start; the caller (or
// the reader it is given to) closes it. Null when no stream can be made.
inline FILE* StreamOf(const std::string& bytes)
{
    FILE* f = tmpfile();
    if (f == nullptr)
        return nullptr;
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

// Writes value little-endian over the four bytes at `at`.
inline void PatchU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace testbytes
