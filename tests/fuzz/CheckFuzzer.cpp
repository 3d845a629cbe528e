// Fuzz target: the bytes are a package file, set up as the record target
// sets it up (located and loaded as the stub does). Behind a sound record
// the whole-package check runs, and its verdict must be that of a plain
// model of the format written here from the bytes themselves: the bodies
// walked by their lengths, then nothing or exactly one check block, whose
// CRC-32 (zlib's) matches, with or without an extension record in front of
// it whose fields all fit; for a solid LZMA package, its solid bodies laid
// out as the extension record says. The stream must stand where it stood, and the
// total size the check reads is the one the record holds.
#include <string.h>
#include <zlib.h>

#include "package/CheckBlock.h"
#include "package/PackageCheck.h"
#include "package/PackageLayout.h"
#include "package/ProjectRecord.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

uint32_t Load32(const std::vector<uint8_t>& b, long at)
{
    return LoadLittleEndian32(&b[at]);
}

// A body codec field's value (kind 6): solid LZMA, its blocks on their own
// dictionaries (1) or continuing one (2, sizes on a 16-byte grid), within
// the installer's bounds. *block receives the block size.
int CodecModel(const std::vector<uint8_t>& b, long value, uint64_t length, uint32_t* block)
{
    if (length != 10 || (b[value] != 1 && b[value] != 2))
        return 0;
    const unsigned props = b[value + 1];
    const uint32_t dictionary = Load32(b, value + 2);
    *block = Load32(b, value + 6);
    return props < 225 && props % 9 + props / 9 % 5 <= 8 && dictionary >= 4096 && dictionary <= (64u << 20) &&
           *block >= (1u << 20) && *block <= (1u << 30) &&
           (b[value] == 1 || (dictionary % 16 == 0 && *block % 16 == 0));
}

// The extension record in [at, end): the magic, its length, and fields
// (kind, flags, length, value) that end exactly at its end; the total size
// (kind 1) has 8 bytes, a body codec (kind 6) is one the installer decodes,
// and a kind other than these must not be flagged required. *total receives
// the total size, when there is one, *block a solid package's block size.
int ExtensionModel(const std::vector<uint8_t>& b, long at, long end, int* hasTotal, uint64_t* total,
                   uint32_t* block)
{
    if (end - at < 16 || memcmp(&b[at], "ONDXEXT\x01", 8) != 0 || Load32(b, at + 8) != static_cast<uint32_t>(end - at))
        return 0;
    for (long field = at + 16; field < end;) {
        if (end - field < 8)
            return 0;
        const uint32_t kind = b[field] | b[field + 1] << 8, flags = b[field + 2] | b[field + 3] << 8;
        const uint64_t length = Load32(b, field + 4);
        if (length > static_cast<uint64_t>(end - field - 8))
            return 0;
        if (kind == 1) {
            if (length != 8)
                return 0;
            *hasTotal = 1;
            *total = Load32(b, field + 8) | static_cast<uint64_t>(Load32(b, field + 12)) << 32;
        } else if (kind == 6) {
            if (!CodecModel(b, field + 8, length, block))
                return 0;
        } else if (flags & 1) {
            return 0;
        }
        field += 8 + static_cast<long>(length);
    }
    return 1;
}

// A solid package's file bodies: the first the magic and a chain of blocks
// (length, bytes) that fills it, as many as the rows' headers and the total
// size need at the block size; every later one empty.
int SolidModel(const std::vector<uint8_t>& b, const std::vector<long>& fileBodies, int hasTotal, uint64_t total,
               uint32_t block)
{
    if (!hasTotal)
        return 0;
    uint64_t blocks = 0;
    for (size_t i = 0; i < fileBodies.size(); ++i) {
        const long at = fileBodies[i];
        const uint32_t n = Load32(b, at);
        if (i > 0) {
            if (n != 0)
                return 0;
            continue;
        }
        if (n < 4 || memcmp(&b[at + 8], "ONDS", 4) != 0)
            return 0;
        for (long chain = at + 12, end = at + 8 + static_cast<long>(n); chain < end; ++blocks) {
            if (end - chain < 4)
                return 0;
            const uint32_t length = Load32(b, chain);
            if (length == 0 || length > static_cast<uint64_t>(end - chain - 4))
                return 0;
            chain += 4 + static_cast<long>(length);
        }
    }
    if (total > (uint64_t(1) << 62))
        return 0;
    const uint64_t inflated = total + 8 * static_cast<uint64_t>(fileBodies.size());
    return blocks == (inflated + block - 1) / block;
}

int Model(const std::vector<uint8_t>& b, const CProjectRecord& r, int* hasTotal, uint64_t* total)
{
    const long start = r.m_stream.Start(), end = r.m_stream.DataEnd();
    long at = r.m_stream.FirstBody();
    std::vector<long> fileBodies;
    uint32_t block = 0;
    std::vector<int> headers;
    if (r.m_showReadme == 1)
        headers.push_back(4);
    if (r.m_showLicense == 1)
        headers.push_back(4);
    for (int i = 0; i < r.m_files.GetSize(); ++i) {
        const char* row = r.m_files[i];
        if (row[0] == '0')
            headers.push_back(8);
    }
    if (r.m_installUninstaller == 1)
        headers.push_back(4);
    for (int h : headers) {
        if (end - at < h)
            return 0;
        if (h == 8)
            fileBodies.push_back(at);
        const uint64_t n = Load32(b, at);
        if (static_cast<uint64_t>(at) + h + n > static_cast<uint64_t>(end))
            return 0;
        at += h + static_cast<long>(n);
    }
    const long rest = end - at;
    if (rest == 0) {
        // Unless the package's last eight bytes end a block.
        if (end - r.m_stream.FirstBody() < 8)
            return 1;
        const uint32_t l = Load32(b, end - 8);
        return !(memcmp(&b[end - 4], "ONDX", 4) == 0 && l >= 32 && l <= 39);
    }
    // The block's length as its end states it; between the last body and
    // a block that begins later lies the extension record.
    const uint32_t tail = rest >= 8 ? Load32(b, end - 8) : 0;
    if (rest >= 8 && memcmp(&b[end - 4], "ONDX", 4) == 0 && tail >= 32 && tail <= 39 && rest > static_cast<long>(tail)) {
        if (!ExtensionModel(b, at, end - static_cast<long>(tail), hasTotal, total, &block))
            return 0;
        at = end - static_cast<long>(tail);
    }
    const long blockLength = end - at;
    if (blockLength < 32 || blockLength > 39 || memcmp(&b[at], "ONDXCHK\x01", 8) != 0 || Load32(b, at + 8) != blockLength ||
        Load32(b, end - 8) != blockLength || memcmp(&b[end - 4], "ONDX", 4) != 0)
        return 0;
    for (long i = at + 24; i < end - 8; ++i)
        if (b[i] != 0)
            return 0;
    if (Load32(b, at + 16) != static_cast<uint32_t>(at - start) || Load32(b, at + 20) != 0)
        return 0;
    const uLong crc = crc32(0, b.data() + start, static_cast<uInt>(at - start));
    return crc == Load32(b, at + 12) && (block == 0 || SolidModel(b, fileBodies, *hasTotal, *total, block));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputStream input(data, size);
    CProjectRecord record;
    fuzz::AttachInput(record, input);
    if (!record.m_stream.Locate() || !record.LoadProject())
        return 0;
    FUZZ_CHECK(record.m_stream.Start() >= 0 && record.m_stream.Start() <= record.m_stream.FirstBody());
    FUZZ_CHECK(record.m_stream.FirstBody() <= record.m_stream.DataEnd() && record.m_stream.DataEnd() <= record.m_stream.FileEnd());

    const long before = ftell(record.m_stream.File());
    PackageCheckReport report;
    const int sound = VerifyPackage(record, nullptr, &report);
    FUZZ_CHECK(ftell(record.m_stream.File()) == before);
    int hasTotal = 0;
    uint64_t total = 0;
    FUZZ_CHECK(sound == Model(input.Bytes(), record, &hasTotal, &total));
    if (sound) {
        FUZZ_CHECK(record.m_stream.Extension().hasTotalSize == hasTotal);
        FUZZ_CHECK(record.m_stream.Extension().totalSize == total);
        FUZZ_CHECK(record.m_stream.Extension().found == (report.extensionAt >= 0));
    }
    FUZZ_CHECK(sound ? report.why == nullptr : report.why != nullptr);
    if (!sound)
        FUZZ_CHECK(report.damageAt >= record.m_stream.Start() && report.damageAt <= record.m_stream.DataEnd());
    return 0;
}
