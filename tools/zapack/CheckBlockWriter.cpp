/*
 * Runs one CRC-32 over a byte range a chunk at a time and packs the result into a check block. The
 * file form opens the path and leaves the work to the stream form; the form for memory uses the
 * same start value and final inversion, so equal bytes give equal results.
 */
#include "tools/zapack/CheckBlockWriter.h"

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "package/CheckBlock.h"
#include "package/FieldReader.h"
#include "tools/zapack/Platform.h"

namespace zapack {

bool StreamCheckCrc(FILE* stream, uint64_t from, uint64_t to, uint32_t* crc, std::string& error)
{
    // Bytes still in the stream's write buffer must reach the file first, and C requires a flush
    // or a seek between writing and reading on one stream.
    if (fflush(stream) != 0 || !SeekTo(stream, from)) {
        error = std::string("cannot read the package back: ") + strerror(errno);
        return false;
    }
    std::vector<unsigned char> buffer(1 << 20);
    uint32_t value = kCheckCrcStart;
    uint64_t left = to - from;
    while (left > 0) {
        const size_t chunk = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
        if (fread(buffer.data(), 1, chunk, stream) != chunk) {
            error = "cannot read the package back";
            return false;
        }
        value = FastBufferCrc32(buffer.data(), chunk, value);
        left -= chunk;
    }
    // Writing goes on where the reading stopped.
    if (!SeekTo(stream, to)) {
        error = std::string("cannot read the package back: ") + strerror(errno);
        return false;
    }
    *crc = value ^ kCheckCrcInvert;
    return true;
}

bool FileCheckCrc(const std::string& path, uint64_t from, uint64_t to, uint32_t* crc, std::string& error)
{
    FILE* stream = OpenFile(path, "rb");
    if (!stream) {
        error = "cannot read back " + path + ": " + strerror(errno);
        return false;
    }
    const bool ok = StreamCheckCrc(stream, from, to, crc, error);
    fclose(stream);
    if (!ok)
        error = path + ": " + error;
    return ok;
}

uint32_t BytesCheckCrc(const void* bytes, size_t size)
{
    return FastBufferCrc32(bytes, size, kCheckCrcStart) ^ kCheckCrcInvert;
}

std::string CheckBlockBytes(uint32_t crc, uint64_t covered, uint64_t bytesBefore, uint64_t trailerSize, bool align)
{
    uint32_t padding = 0;
    // The outer remainder turns 8 into 0: a sum that leaves 3 over a multiple of 8 gets 5 bytes of
    // padding, one that leaves 0 gets none.
    if (align)
        padding = static_cast<uint32_t>((8 - (bytesBefore + kCheckBlockMin + trailerSize) % 8) % 8);
    uint8_t block[kCheckBlockMax];
    const uint32_t length = MakeCheckBlock(crc, covered, padding, block);
    return std::string(reinterpret_cast<const char*>(block), length);
}

}  // namespace zapack
