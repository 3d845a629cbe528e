// The whole-package check that runs before the installer shows a page or
// writes a file: the bodies the record announces are walked by their
// lengths, what follows the last one must be nothing, exactly a check block
// (package/CheckBlock.h), or an extension record (package/PackageLayout.h)
// and then a check block, and a block's CRC-32 must match the bytes before
// it.
#pragma once

#include <stdint.h>

class CProjectRecord;

// Told how far the CRC pass has come, between chunks.
class CCheckProgress
{
public:
    virtual ~CCheckProgress() {}
    virtual void Checked(uint64_t done, uint64_t total) = 0;
};

// What the check found; offsets are file offsets.
struct PackageCheckReport
{
    int blockFound;         // 1: the package ends with a check block
    long blockAt;           // where the block begins: behind the last body, or behind the extension record
    long extensionAt;       // where the extension record begins, or -1
    uint32_t extensionLength;
    uint32_t blockLength;
    uint32_t storedCrc;     // the block's CRC-32
    uint32_t packageCrc;    // the CRC-32 of the bytes before it, as computed
    long damageAt;          // the first damaged byte, or -1
    const char* why;        // what is damaged, or null
};

// Bytes read at a time by the CRC pass.
const long kCheckChunkSize = 256 * 1024;

// Checks the package of a record that LoadProject accepted. Returns 1 when
// it may be installed: its bodies end exactly at the package's end, or at a
// check block whose CRC matches, with or without a sound extension record in
// front of it (record.m_stream.Extension() then holds what it says). Returns
// 0 when it is damaged (a body runs past the end, the bytes behind the last
// body are not exactly a check block or an extension record and a check
// block, or the CRC differs). The stream stands where it stood before.
// progress and report may be null.
int VerifyPackage(CProjectRecord& record, CCheckProgress* progress, PackageCheckReport* report);

// Reads the extension record of a record that LoadProject accepted, before
// the check (the record's texts need its encoding): walks the bodies, and
// when a sound extension record lies behind the last one,
// record.m_stream.Extension() holds what it says and 1 is returned. Else 0,
// and the extension is empty. The CRC is not checked: VerifyPackage does
// that. The stream stands where it stood before.
int ReadPackageExtension(CProjectRecord& record);
