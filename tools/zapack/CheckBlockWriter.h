// The check block zapack writes behind a package's last body
// (package/CheckBlock.h has its layout).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace zapack {

// The CRC-32 the block stores (the standard one) over bytes [from, to) of the
// file at path. False when the file cannot be read that far.
bool FileCheckCrc(const std::string& path, uint64_t from, uint64_t to, uint32_t* crc, std::string& error);
// The same over a stream open for reading and writing, left standing at `to`
// (the file is not opened a second time: on Windows the output is opened
// for us alone).
bool StreamCheckCrc(FILE* stream, uint64_t from, uint64_t to, uint32_t* crc, std::string& error);
// The same over bytes in memory.
uint32_t BytesCheckCrc(const void* bytes, size_t size);

// The block for a package of `covered` bytes whose CRC is crc. When
// bytesBefore is given (the bytes of the file in front of the block,
// program included) and a trailer of trailerSize bytes will follow, the
// block is padded so that the whole file's length is a multiple of 8.
std::string CheckBlockBytes(uint32_t crc, uint64_t covered, uint64_t bytesBefore = 0, uint64_t trailerSize = 0,
                            bool align = false);

}  // namespace zapack
