/*
 * Inflates one LZMA stream, cut into blocks, and hands it out as rows of a header followed by file
 * bytes. Begin comes first, then NextRow and CopyRow in turn, then End. All row data passes
 * through Produce, which opens and closes blocks as it goes, so a row or its header may span
 * several blocks. Compressed bytes come from the package's own FILE through m_in, so its position
 * must not be moved between calls while rows are being read.
 */
#include "engine/SolidReader.h"

#include <stdlib.h>
#include <string.h>

#include "package/PackageLayout.h"
#include "package/PackageStream.h"

// The SDK defines it without declaring it: a block that continues the
// dictionary resets only the coder's state.
extern "C" void LzmaDec_InitDicAndState(CLzmaDec* p, Bool initDic, Bool initState);

namespace {

void* Allocate(void*, size_t size)
{
    return malloc(size);
}

void Release(void*, void* address)
{
    free(address);
}

ISzAlloc g_heap = {Allocate, Release};

}  // namespace

CSolidReader::CSolidReader()
    : m_stream(nullptr), m_continued(0), m_blockSize(0), m_bodyLeft(0), m_blockLeft(0), m_blockOut(0), m_inBlock(0),
      m_rowLeft(0), m_inPos(0), m_inLength(0), m_out(nullptr), m_into(nullptr), m_writeFailed(0)
{
    // Clears the decoder's pointers, so the destructor may run even if Begin was never called or
    // failed early.
    LzmaDec_Construct(&m_decoder);
}

CSolidReader::~CSolidReader()
{
    LzmaDec_FreeProbs(&m_decoder, &g_heap);
    // The dictionary comes from malloc in Begin, not from the decoder's allocator;
    // LzmaDec_FreeProbs leaves it alone.
    free(m_decoder.dic);
}

int CSolidReader::Begin(CPackageStream& stream, const PackageExtension& extension)
{
    PackageBody body;
    uint8_t magic[sizeof kSolidMagic];
    if (extension.codec != kBodyCodecSolidLzma || stream.NextFileBody(&body) <= 0 ||
        body.length < sizeof magic || fread(magic, 1, sizeof magic, stream.File()) != sizeof magic ||
        memcmp(magic, kSolidMagic, sizeof magic) != 0)
        return 0;
    m_stream = &stream;
    m_bodyLeft = body.length - sizeof magic;
    m_blockSize = extension.blockSize;
    m_continued = extension.continued ? 1 : 0;
    m_decoder.dic = static_cast<Byte*>(malloc(extension.dictionarySize));
    m_decoder.dicBufSize = extension.dictionarySize;
    // Only the probability tables are allocated by the library; the dictionary above doubles as
    // the output buffer.
    return m_decoder.dic != nullptr &&
           LzmaDec_AllocateProbs(&m_decoder, extension.lzmaProps, kLzmaPropsSize, &g_heap) == SZ_OK;
}

// Fails unless the previous row was used up: CopyRow must run between two headers, with a null out
// to skip a file. Only a row of size 0 needs no copy.
int CSolidReader::NextRow(uint32_t* size, uint16_t* date, uint16_t* time)
{
    uint8_t header[kSolidRowHeaderSize];
    m_into = header;
    const int whole = m_rowLeft == 0 && Produce(sizeof header);
    // The pointer refers to a local buffer, and while set it would also take precedence over m_out
    // in Produce.
    m_into = nullptr;
    if (!whole)
        return 0;
    *size = m_rowLeft = LoadLittleEndian32(header);
    *date = LoadLittleEndian16(header + 4);
    *time = LoadLittleEndian16(header + 6);
    return 1;
}

int CSolidReader::CopyRow(FILE* out)
{
    m_out = out;
    m_writeFailed = 0;
    const int whole = Produce(m_rowLeft);
    m_out = nullptr;
    m_rowLeft = 0;
    return !whole ? 0 : m_writeFailed ? -1 : 1;
}

int CSolidReader::End(int emptyBodies)
{
    // Produce stops as soon as it has its bytes, so the last block is usually still open with its
    // end marker unread; EndBlock checks it here.
    if (m_stream == nullptr || m_rowLeft != 0 || (m_inBlock && !EndBlock()) || m_bodyLeft != 0)
        return 0;
    for (int i = 0; i < emptyBodies; ++i) {
        PackageBody body;
        if (m_stream->NextFileBody(&body) <= 0 || body.length != 0)
            return 0;
    }
    return 1;
}

int CSolidReader::Produce(uint32_t want)
{
    while (want > 0) {
        if (!m_inBlock && !StartBlock())
            return 0;
        // A full block is closed only when more bytes are wanted. With a block size of 65536,
        // m_blockOut 65000 and want 1000, this block gives 536 bytes, is closed, and the next
        // gives 464.
        if (m_blockOut == m_blockSize) {
            if (!EndBlock())
                return 0;
            continue;
        }
        if (m_inPos == m_inLength && m_blockLeft > 0 && !Refill())
            return 0;
        // The decoder does not wrap by itself: at the end of the dictionary it would have no room
        // and make no progress.
        if (m_decoder.dicPos == m_decoder.dicBufSize)
            m_decoder.dicPos = 0;
        // As much as the dictionary holds before it wraps, the caller wants
        // and the block has left.
        SizeT room = m_decoder.dicBufSize - m_decoder.dicPos;
        if (room > want)
            room = want;
        if (room > m_blockSize - m_blockOut)
            room = m_blockSize - m_blockOut;
        const SizeT from = m_decoder.dicPos;
        // Goes in as the input available and comes back as the input consumed.
        SizeT used = m_inLength - m_inPos;
        ELzmaStatus status;
        const SRes result =
            LzmaDec_DecodeToDic(&m_decoder, from + room, m_in + m_inPos, &used, LZMA_FINISH_ANY, &status);
        m_inPos += static_cast<unsigned>(used);
        const uint32_t made = static_cast<uint32_t>(m_decoder.dicPos - from);
        if (m_into != nullptr) {
            memcpy(m_into, m_decoder.dic + from, made);
            m_into += made;
        } else if (m_out != nullptr && fwrite(m_decoder.dic + from, 1, made, m_out) != made) {
            // Decoding goes on without output, so the stream still ends up at the next row's
            // header and CopyRow can return -1 rather than 0.
            m_writeFailed = 1;
            m_out = nullptr;
        }
        want -= made;
        m_blockOut += made;
        if (result != SZ_OK)
            return 0;
        // The marker may come before the block size is reached, but only in the last block; if
        // bytes are still wanted then, StartBlock fails on the next pass.
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            if (!BlockEnded())
                return 0;
        } else if (made == 0 && used == 0) {
            return 0;   // no input left for what the rows still want
        }
    }
    return 1;
}

int CSolidReader::StartBlock()
{
    uint8_t length[4];
    if (m_bodyLeft < sizeof length || fread(length, 1, sizeof length, m_stream->File()) != sizeof length)
        return 0;
    m_bodyLeft -= sizeof length;
    m_blockLeft = LoadLittleEndian32(length);
    if (m_blockLeft == 0 || m_blockLeft > m_bodyLeft)
        return 0;
    // The whole block is taken off at once, so m_bodyLeft is 0 throughout the last block. With 104
    // bytes left and a length of 100, 104 - 4 - 100 = 0.
    m_bodyLeft -= m_blockLeft;
    m_blockOut = 0;
    m_inPos = m_inLength = 0;
    // The first block, and every block of a stream whose blocks stand alone,
    // starts on an empty dictionary; a continuing block keeps the dictionary,
    // the position in the stream (the literal and position contexts read it)
    // and the distance it may reach back.
    if (m_continued > 1)
        LzmaDec_InitDicAndState(&m_decoder, False, True);
    else
        LzmaDec_Init(&m_decoder);
    // Moves 1 to 2 after the first shared block; 0 and 2 stay as they are.
    m_continued += m_continued == 1;
    m_inBlock = 1;
    return 1;
}

int CSolidReader::EndBlock()
{
    // Room for one more byte: a block that gives it is longer than stated.
    for (;;) {
        if (m_inPos == m_inLength && m_blockLeft > 0 && !Refill())
            return 0;
        if (m_decoder.dicPos == m_decoder.dicBufSize)
            m_decoder.dicPos = 0;
        const SizeT from = m_decoder.dicPos;
        SizeT used = m_inLength - m_inPos;
        ELzmaStatus status;
        // A limit one byte ahead lets the decoder read on to the marker; any byte it makes moves
        // dicPos and fails the block. The loop is needed because the marker may straddle two
        // refills.
        const SRes result =
            LzmaDec_DecodeToDic(&m_decoder, from + 1, m_in + m_inPos, &used, LZMA_FINISH_ANY, &status);
        m_inPos += static_cast<unsigned>(used);
        if (result != SZ_OK || m_decoder.dicPos != from)
            return 0;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK)
            return BlockEnded();
        if (used == 0)
            return 0;
    }
}

int CSolidReader::BlockEnded()
{
    // Its input used up exactly; short of the block size only as the last.
    m_inBlock = 0;
    return m_inPos == m_inLength && m_blockLeft == 0 && (m_blockOut == m_blockSize || m_bodyLeft == 0);
}

int CSolidReader::Refill()
{
    // Called only when m_in is used up. Stopping at the block's end keeps the file at the next
    // block's length: 5000 bytes left are read as 4096, then 904.
    const unsigned n = m_blockLeft < sizeof m_in ? m_blockLeft : static_cast<unsigned>(sizeof m_in);
    if (fread(m_in, 1, n, m_stream->File()) != n)
        return 0;
    m_blockLeft -= n;
    m_inPos = 0;
    m_inLength = n;
    return 1;
}
