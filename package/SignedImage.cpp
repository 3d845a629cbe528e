// Reading the certificate table's place from a PE header.
#include "package/SignedImage.h"

#include <stdint.h>

#include "package/PackageLayout.h"

namespace {

// Headers lie at the file's start; a header offset beyond this is no image of ours.
const long kHeaderLimit = 64 * 1024;
// The format allows at most 96 sections.
const int kSectionLimit = 96;
const long kSectionHeaderSize = 40;
const int kCertificateEntry = 4;

// Comparing at with fileLength - size keeps the bound free of overflow, and a size larger than the
// file makes the difference negative, which no accepted at can satisfy. A short read counts as
// failure.
int ReadAt(FILE* stream, long at, long fileLength, void* into, long size)
{
    return at >= 0 && size >= 0 && at <= fileLength - size && fseek(stream, at, SEEK_SET) == 0 &&
           fread(into, 1, static_cast<size_t>(size), stream) == static_cast<size_t>(size);
}

}  // namespace

// Returns 1 with all three fields of image set, or 0 with image untouched, since they are written
// only after the last check. The stream's position is moved either way.
int FindSignedImage(FILE* stream, long fileLength, SignedImage* image)
{
    uint8_t dos[64];
    if (!ReadAt(stream, 0, fileLength, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return 0;
    const uint32_t peAt = LoadLittleEndian32(dos + 0x3C);
    if (peAt < sizeof dos || peAt > static_cast<uint32_t>(kHeaderLimit))
        return 0;

    // Signature, file header, and the optional header up to its directories.
    uint8_t pe[4 + 20 + 112 + 16 * 8];
    // Only the first 26 bytes are read here, because the magic at their end decides how much more
    // is needed.
    if (!ReadAt(stream, static_cast<long>(peAt), fileLength, pe, 4 + 20 + 2))
        return 0;
    if (pe[0] != 'P' || pe[1] != 'E' || pe[2] != 0 || pe[3] != 0)
        return 0;
    const int sections = LoadLittleEndian16(pe + 4 + 2);
    const long optionalSize = LoadLittleEndian16(pe + 4 + 16);
    const uint16_t magic = LoadLittleEndian16(pe + 24);
    long countAt, directoriesAt;
    if (magic == 0x10B) {
        countAt = 92;
        directoriesAt = 96;
    } else if (magic == 0x20B) {
        countAt = 108;
        directoriesAt = 112;
    } else {
        return 0;
    }
    // Up to and including entry 4: 96 + 40 = 136 bytes for magic 0x10B, 112 + 40 = 152 for 0x20B.
    // Both fit in pe behind its first 24 bytes.
    const long needed = directoriesAt + (kCertificateEntry + 1) * 8;
    if (optionalSize < needed || sections > kSectionLimit)
        return 0;
    if (!ReadAt(stream, static_cast<long>(peAt) + 24, fileLength, pe + 24, needed))
        return 0;
    if (LoadLittleEndian32(pe + 24 + countAt) <= static_cast<uint32_t>(kCertificateEntry))
        return 0;
    const uint32_t tableStart = LoadLittleEndian32(pe + 24 + directoriesAt + kCertificateEntry * 8);
    const uint32_t tableSize = LoadLittleEndian32(pe + 24 + directoriesAt + kCertificateEntry * 8 + 4);
    // The table must end exactly at the file's end; the sum is taken in 64 bits so that it cannot
    // wrap to a matching value.
    if (tableSize < 8 || tableStart == 0 ||
        static_cast<uint64_t>(tableStart) + tableSize != static_cast<uint64_t>(fileLength))
        return 0;

    // The end of the sections' data.
    uint64_t imageEnd = static_cast<uint64_t>(peAt) + 24 + static_cast<uint64_t>(optionalSize) +
                        static_cast<uint64_t>(sections) * kSectionHeaderSize;
    // Section headers follow the optional header's stated size, not needed: peAt 128 and
    // optionalSize 224 put them at 376.
    const long table = static_cast<long>(peAt) + 24 + optionalSize;
    for (int i = 0; i < sections; ++i) {
        uint8_t section[kSectionHeaderSize];
        if (!ReadAt(stream, table + i * kSectionHeaderSize, fileLength, section, sizeof section))
            return 0;
        // Offset plus size of the section's bytes in the file: 0x400 and 0x200 give 0x600. A
        // section of size 0 is passed over, whatever its offset.
        const uint64_t end = static_cast<uint64_t>(LoadLittleEndian32(section + 20)) + LoadLittleEndian32(section + 16);
        if (LoadLittleEndian32(section + 16) != 0 && end > imageEnd)
            imageEnd = end;
    }
    if (imageEnd > tableStart)
        return 0;
    // The casts lose nothing: start and size add up to fileLength, itself a long, and imageEnd is
    // at most tableStart.
    image->tableStart = static_cast<long>(tableStart);
    image->tableSize = static_cast<long>(tableSize);
    image->imageEnd = static_cast<long>(imageEnd);
    return 1;
}
