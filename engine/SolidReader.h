// Reading the file bodies of a solid LZMA package (package/PackageLayout.h,
// kBodyCodecSolidLzma): one stream of blocks in the first file body, inflated
// forward, row by row, into a dictionary the package's stated size (bounded
// by the package reader before this sees it), which the blocks either have
// each to themselves or share. The installation engine reads
// its file rows through one of these; zapack's lister checks with one.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <LzmaDec.h>

class CPackageStream;
struct PackageExtension;

class CSolidReader
{
public:
    CSolidReader();
    ~CSolidReader();   // frees the dictionary

    // At the first file body of a package whose extension record (as
    // stream.ReadExtension accepted it) says solid LZMA: takes the body's
    // header and magic and allocates the dictionary and the decoder's
    // tables. 0 when the body is not whole or not solid, or the memory
    // cannot be had.
    int Begin(CPackageStream& stream, const PackageExtension& extension);
    // The next row's header: the file's size and MS-DOS stamp. 0 when the
    // stream is damaged or ends.
    int NextRow(uint32_t* size, uint16_t* date, uint16_t* time);
    // Writes the rest of the current row's bytes to out, or passes them
    // (out null). Returns 1 when they were all there, 0 when the stream is
    // damaged, -1 when out did not take them all (the rest is passed).
    int CopyRow(FILE* out);
    // After the last row: the blocks must end exactly there, and the empty
    // bodies of the other `emptyBodies` file rows follow. 1 when they do.
    int End(int emptyBodies);

private:
    CSolidReader(const CSolidReader&) = delete;
    CSolidReader& operator=(const CSolidReader&) = delete;

    // Inflates want bytes into m_into (when set) or m_out (when set), else
    // drops them. 0 when the stream is damaged.
    int Produce(uint32_t want);
    int StartBlock();
    // A block that has given its whole size must end with its marker here.
    int EndBlock();
    int BlockEnded();
    int Refill();

    CPackageStream* m_stream;
    int m_continued;        // 0: blocks stand alone; 1: shared, none started; 2: shared, one started
    CLzmaDec m_decoder;
    uint32_t m_blockSize;
    uint32_t m_bodyLeft;    // bytes of the solid body not yet taken by a block
    uint32_t m_blockLeft;   // compressed bytes of the current block not yet read
    uint32_t m_blockOut;    // bytes the current block has given
    int m_inBlock;
    uint32_t m_rowLeft;
    unsigned m_inPos, m_inLength;
    FILE* m_out;
    uint8_t* m_into;
    int m_writeFailed;
    uint8_t m_in[4096];
};
