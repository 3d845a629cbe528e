// The whole-package check.
#include "package/PackageCheck.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "package/CheckBlock.h"
#include "package/FieldReader.h"
#include "package/FileRow.h"
#include "package/PackageLayout.h"
#include "package/ProjectRecord.h"

namespace {

// Moves past the next body of that kind; 0 with *damageAt at it when it
// does not fit in the package.
int PassBody(CPackageStream& stream, int kind, long* damageAt)
{
    PackageBody body;
    *damageAt = stream.Tell();
    if (stream.NextBody(kind, &body) <= 0)
        return 0;
    stream.SeekForward(body.end);
    return 1;
}

// Walks the bodies the record announces, from its first body on, by their
// stated lengths; none may reach past the package's end. Returns the offset
// behind the last one, or -1 with *damageAt at the body that does not fit.
long WalkBodies(CProjectRecord& record, long* damageAt)
{
    CPackageStream& stream = record.m_stream;
    *damageAt = stream.FirstBody();
    if (!stream.SeekTo(stream.FirstBody()))
        return -1;
    // Readme and licence, the file bodies, the uninstaller: in that order.
    const int texts[kTextBodyCount] = {record.m_showReadme, record.m_showLicense};
    for (int text = kTextReadme; text < kTextBodyCount; ++text) {
        if (texts[text] == 1 && !PassBody(stream, kBodyStored, damageAt))
            return -1;
    }
    for (int i = 0; i < record.m_files.GetSize(); ++i) {
        const char* row = record.m_files[i];
        if (row[0] == kRowKindFile && !PassBody(stream, kBodyFile, damageAt))
            return -1;
    }
    if (record.m_installUninstaller == 1 && !PassBody(stream, kBodyStored, damageAt))
        return -1;
    return stream.Tell();
}

// Walks the chain of blocks a solid body holds behind its magic: each block
// its compressed length and bytes, together filling the body exactly.
// Returns the number of blocks, or 0 when they do not fill it.
uint64_t CountSolidBlocks(CPackageStream& stream, uint32_t bodyLength, long* damageAt)
{
    uint8_t bytes[sizeof kSolidMagic];
    long left = static_cast<long>(bodyLength) - static_cast<long>(sizeof kSolidMagic);
    if (left < 0 || fread(bytes, 1, sizeof bytes, stream.File()) != sizeof bytes ||
        memcmp(bytes, kSolidMagic, sizeof kSolidMagic) != 0)
        return 0;
    uint64_t blocks = 0;
    while (left > 0) {
        *damageAt = stream.Tell();
        if (left < 4 || fread(bytes, 1, 4, stream.File()) != 4)
            return 0;
        const uint32_t length = LoadLittleEndian32(bytes);
        left -= 4;
        if (length == 0 || length > static_cast<unsigned long>(left) ||
            !stream.SeekTo(stream.Tell() + static_cast<long>(length)))
            return 0;
        left -= static_cast<long>(length);
        ++blocks;
    }
    return blocks;
}

// A solid LZMA package's bodies, once the extension record says so: the
// first file body is the magic and a chain of blocks that fills it exactly,
// as many as the inflated rows need at the stated block size; every other
// file body is empty. Returns 1 when they are, else 0 with *damageAt at the
// first byte that is not. The blocks' contents are the decoder's to check.
int CheckSolidBodies(CProjectRecord& record, long* damageAt)
{
    CPackageStream& stream = record.m_stream;
    const PackageExtension& extension = stream.Extension();
    *damageAt = stream.FirstBody();
    if (!extension.hasTotalSize || !stream.SeekTo(stream.FirstBody()))
        return 0;
    const int texts[kTextBodyCount] = {record.m_showReadme, record.m_showLicense};
    for (int text = kTextReadme; text < kTextBodyCount; ++text)
        if (texts[text] == 1)
            stream.SkipBody(kBodyStored);
    uint64_t rows = 0;
    uint64_t blocks = 0;
    for (int i = 0; i < record.m_files.GetSize(); ++i) {
        if (record.m_files[i].GetAt(0) != kRowKindFile)
            continue;
        PackageBody body;
        *damageAt = stream.Tell();
        if (stream.NextFileBody(&body) <= 0 || (rows > 0 && body.length != 0))
            return 0;
        if (rows++ == 0 && (blocks = CountSolidBlocks(stream, body.length, damageAt)) == 0)
            return 0;
        stream.SeekForward(body.end);
    }
    // What the rows inflate to says how many blocks there are.
    *damageAt = stream.FirstBody();
    const uint64_t total = extension.totalSize;
    if (total > (uint64_t(1) << 62))
        return 0;
    const uint64_t inflated = total + rows * kSolidRowHeaderSize;
    // Enough blocks for every byte, and not one more (by multiplying: the
    // stub has no other 64-bit division to share the runtime's with).
    const uint64_t covered = blocks * extension.blockSize;
    return blocks == 0 ? inflated == 0 : covered >= inflated && covered - extension.blockSize < inflated;
}

// What the package's last eight bytes say: the length of the check block
// that ends there, or 0.
uint32_t ClaimedBlock(FILE* stream, long firstBody, long end)
{
    uint8_t tail[8];
    if (end - firstBody >= 8 && fseek(stream, end - 8, SEEK_SET) == 0 && fread(tail, 1, 8, stream) == 8)
        return CheckBlockLengthFromTail(tail);
    return 0;
}

// The block stands where its end says; between the last body and the
// block there may be an extension record, which the block covers.
long BlockStart(uint32_t claimed, long last, long end)
{
    return claimed != 0 && end - last > static_cast<long>(claimed) ? end - static_cast<long>(claimed) : last;
}

int Damaged(PackageCheckReport* report, long at, const char* why)
{
    report->damageAt = at;
    report->why = why;
    return 0;
}

// The CRC of [from, to) of the stream, chunk by chunk. Returns 0 on a read
// that comes back short.
int CrcOf(FILE* stream, long from, long to, CCheckProgress* progress, uint32_t* crc)
{
    uint8_t* buffer = static_cast<uint8_t*>(malloc(kCheckChunkSize));
    if (buffer == nullptr || fseek(stream, from, SEEK_SET) != 0) {
        free(buffer);
        return 0;
    }
    const uint64_t total = static_cast<uint64_t>(to - from);
    uint64_t done = 0;
    uint32_t value = kCheckCrcStart;
    while (done < total) {
        const uint64_t left = total - done;
        const size_t chunk = left < static_cast<uint64_t>(kCheckChunkSize) ? static_cast<size_t>(left)
                                                                           : static_cast<size_t>(kCheckChunkSize);
        if (fread(buffer, 1, chunk, stream) != chunk)
            break;
        value = FastBufferCrc32(buffer, chunk, value);
        done += chunk;
        if (progress != nullptr)
            progress->Checked(done, total);
    }
    free(buffer);
    *crc = value ^ kCheckCrcInvert;
    return done == total;
}

}  // namespace

int VerifyPackage(CProjectRecord& record, CCheckProgress* progress, PackageCheckReport* report)
{
    PackageCheckReport own;
    if (report == nullptr)
        report = &own;
    memset(report, 0, sizeof *report);
    report->damageAt = -1;
    report->blockAt = -1;
    report->extensionAt = -1;

    CPackageStream& package = record.m_stream;
    FILE* stream = package.File();
    if (stream == nullptr)
        return Damaged(report, 0, "no package");
    const long resume = ftell(stream);
    const long start = package.Start();
    const long end = package.DataEnd();
    const long firstBody = package.FirstBody();
    if (resume < 0 || start < 0 || firstBody < start || end < firstBody)
        return Damaged(report, start, "no package");

    int sound = 0;
    long damageAt = -1;
    const long last = WalkBodies(record, &damageAt);

    const uint32_t claimed = ClaimedBlock(stream, firstBody, end);
    const long blockAt = BlockStart(claimed, last, end);

    if (last < 0) {
        Damaged(report, damageAt, "a body runs past the end of the package");
    } else if (last == end) {
        // The package ends with its last body: the layout without a block,
        // unless the end says that the last body has swallowed one.
        if (claimed != 0)
            Damaged(report, end - static_cast<long>(claimed), "the last body runs into the check block");
        else
            sound = 1;
    } else {
        report->blockAt = blockAt;
        const long rest = end - blockAt;
        uint8_t bytes[kCheckBlockMax];
        CheckBlock block;
        const int extension = blockAt > last ? package.ReadExtension(last, blockAt) : 1;
        if (extension < 0) {
            Damaged(report, last, "the extension record is damaged");
        } else if (extension == 0 || rest < static_cast<long>(kCheckBlockMin) || rest > static_cast<long>(kCheckBlockMax) ||
                   fseek(stream, blockAt, SEEK_SET) != 0 ||
                   fread(bytes, 1, static_cast<size_t>(rest), stream) != static_cast<size_t>(rest) ||
                   !ParseCheckBlock(bytes, static_cast<uint32_t>(rest), &block)) {
            Damaged(report, extension ? blockAt : last, "the bytes behind the last body are not a check block");
        } else {
            if (blockAt > last) {
                report->extensionAt = last;
                report->extensionLength = static_cast<uint32_t>(blockAt - last);
            }
            report->blockFound = 1;
            report->blockLength = block.length;
            report->storedCrc = block.crc;
            if (block.covered != static_cast<uint64_t>(blockAt - start))
                Damaged(report, blockAt, "the check block covers another length than the package's");
            else if (!CrcOf(stream, start, blockAt, progress, &report->packageCrc))
                Damaged(report, start, "the package cannot be read");
            else if (report->packageCrc != block.crc)
                Damaged(report, blockAt, "the package's CRC-32 differs from the check block's");
            else if (package.Extension().codec == kBodyCodecSolidLzma && !CheckSolidBodies(record, &damageAt))
                Damaged(report, damageAt, "the solid bodies do not match the extension record");
            else
                sound = 1;
        }
    }
    fseek(stream, resume, SEEK_SET);
    return sound;
}

int ReadPackageExtension(CProjectRecord& record)
{
    CPackageStream& package = record.m_stream;
    FILE* stream = package.File();
    const long resume = stream != nullptr ? ftell(stream) : -1;
    if (resume < 0 || package.FirstBody() < package.Start())
        return 0;
    long damageAt;
    const long last = WalkBodies(record, &damageAt);
    const long end = package.DataEnd();
    const long blockAt = last < 0 ? -1 : BlockStart(ClaimedBlock(stream, package.FirstBody(), end), last, end);
    const int found = blockAt > last && package.ReadExtension(last, blockAt) > 0;
    fseek(stream, resume, SEEK_SET);
    return found;
}
