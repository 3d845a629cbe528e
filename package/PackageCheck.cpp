// The whole-package check.
#include "package/PackageCheck.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "package/CheckBlock.h"
#include "package/FieldReader.h"
#include "package/ProjectRecord.h"

namespace {

uint32_t Load32(const uint8_t* b)
{
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

// Walks the bodies the record announces, from its first body on, by their
// stated lengths; none may reach past end. Returns the offset behind the
// last one, or -1 with *damageAt at the body that does not fit.
long WalkBodies(const CProjectRecord& record, long end, long* damageAt)
{
    FILE* stream = record.m_package;
    long at = record.m_firstBody;
    int stored = (record.m_showReadme == 1) + (record.m_showLicense == 1);
    int compressed = 0;
    for (int i = 0; i < record.m_files.GetSize(); ++i) {
        const char* row = record.m_files[i];
        if (row[0] == '0')
            ++compressed;
    }
    const int uninstaller = record.m_installUninstaller == 1;

    // Readme and licence, the file bodies, the uninstaller: in that order.
    for (int body = 0; body < stored + compressed + uninstaller; ++body) {
        const long header = body >= stored && body < stored + compressed ? 8 : 4;
        uint8_t length[4];
        *damageAt = at;
        if (at < 0 || end - at < header || fseek(stream, at, SEEK_SET) != 0 || fread(length, 1, 4, stream) != 4)
            return -1;
        const uint32_t n = Load32(length);
        if (static_cast<unsigned long>(end - at - header) < n)
            return -1;
        at += header + static_cast<long>(n);
    }
    return at;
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

    FILE* stream = record.m_package;
    if (stream == nullptr)
        return Damaged(report, 0, "no package");
    const long resume = ftell(stream);
    const long start = record.m_packageStart;
    const long end = record.m_dataEnd;
    if (resume < 0 || start < 0 || record.m_firstBody < start || end < record.m_firstBody)
        return Damaged(report, start, "no package");

    int sound = 0;
    long damageAt = -1;
    const long last = WalkBodies(record, end, &damageAt);

    // What the package's last eight bytes say: a block ends here, or not.
    uint32_t claimed = 0;
    uint8_t tail[8];
    if (end - record.m_firstBody >= 8 && fseek(stream, end - 8, SEEK_SET) == 0 && fread(tail, 1, 8, stream) == 8)
        claimed = CheckBlockLengthFromTail(tail);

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
        report->blockAt = last;
        const long rest = end - last;
        uint8_t bytes[kCheckBlockMax];
        CheckBlock block;
        if (rest < static_cast<long>(kCheckBlockMin) || rest > static_cast<long>(kCheckBlockMax) ||
            fseek(stream, last, SEEK_SET) != 0 || fread(bytes, 1, static_cast<size_t>(rest), stream) != static_cast<size_t>(rest) ||
            !ParseCheckBlock(bytes, static_cast<uint32_t>(rest), &block)) {
            Damaged(report, last, "the bytes behind the last body are not a check block");
        } else if (block.covered != static_cast<uint64_t>(last - start)) {
            report->blockFound = 1;
            report->blockLength = block.length;
            report->storedCrc = block.crc;
            Damaged(report, last, "the check block covers another length than the package's");
        } else {
            report->blockFound = 1;
            report->blockLength = block.length;
            report->storedCrc = block.crc;
            if (!CrcOf(stream, start, last, progress, &report->packageCrc))
                Damaged(report, start, "the package cannot be read");
            else if (report->packageCrc != block.crc)
                Damaged(report, last, "the package's CRC-32 differs from the check block's");
            else
                sound = 1;
        }
    }
    fseek(stream, resume, SEEK_SET);
    return sound;
}
