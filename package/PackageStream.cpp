// Reading a package forward: its place in the file, the record's fields,
// the bodies and the extension record.
#include "package/PackageStream.h"

#include <stdlib.h>
#include <string.h>

#include "framework/Limits.h"
#include "package/Constants.h"
#include "package/FieldReader.h"
#include "package/PackageLayout.h"
#include "package/SignedImage.h"
#include "platform/Platform.h"

namespace {

// A signed installer: the trailer lies before the certificate table and up
// to seven zero bytes of padding. The padding's length is not stored, and a
// trailer may end in zero bytes itself, so each length is tried from 0 up;
// a shorter guess reads the trailer shifted, which points far below the
// package (into the program itself), and is passed over. Returns the
// trailer's end, or -1.
long SignedTrailerEnd(FILE* stream, long fileLength)
{
    SignedImage image;
    if (!FindSignedImage(stream, fileLength, &image))
        return -1;
    uint8_t bytes[kTrailerSize + 7];
    const long from = image.tableStart - static_cast<long>(sizeof bytes);
    if (from < 0 || fseek(stream, from, SEEK_SET) != 0 || fread(bytes, 1, sizeof bytes, stream) != sizeof bytes)
        return -1;
    for (int padding = 0; padding <= 7; ++padding) {
        if (padding > 0 && bytes[sizeof bytes - padding] != 0)
            break;
        const long end = image.tableStart - padding;
        const uint32_t offset = LoadLittleEndian32(bytes + sizeof bytes - padding - kTrailerSize);
        if (offset >= static_cast<unsigned long>(image.imageEnd) && end - kTrailerSize - kSmallestRecord >= 0 &&
            offset <= static_cast<unsigned long>(end - kTrailerSize - kSmallestRecord))
            return end;
    }
    return -1;
}

// 1 when the program at path carries a certificate table: it is signed.
int IsSignedProgram(const char* path)
{
    FILE* stream = PlatOpenFile(path, "rb");
    if (!stream)
        return 0;
    SignedImage image;
    long length = -1;
    if (fseek(stream, 0, SEEK_END) == 0)
        length = ftell(stream);
    const int signedImage = length > 0 && FindSignedImage(stream, length, &image);
    fclose(stream);
    return signedImage;
}

}  // namespace

CPackageStream::CPackageStream()
    : m_file(0), m_fileEnd(0), m_start(0), m_dataEnd(0), m_firstBody(0), m_crc(kRecordChecksumStart),
      m_damaged(0)
{
    memset(&m_extension, 0, sizeof m_extension);
}

CPackageStream::~CPackageStream()
{
    Close();
}

void CPackageStream::Close()
{
    if (m_file)
        fclose(m_file);
    m_file = 0;
}

int CPackageStream::Open(const char* exePath)
{
    // A signed installer installs only the package its signature covers: an
    // install.1 beside it (in a downloads folder, say) could be anyone's.
    FILE* file = exePath && IsSignedProgram(exePath) ? nullptr : PlatOpenFile("install.1", "rb");
    if (!file && exePath)
        file = PlatOpenFile(exePath, "rb");
    if (!file)
        return 0;
    setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
    Attach(file);
    return Locate();
}

void CPackageStream::Attach(FILE* file)
{
    if (m_file && m_file != file)
        fclose(m_file);
    m_file = file;
    m_fileEnd = 0;
    if (!file)
        return;
    const long at = ftell(file);
    if (fseek(file, 0, SEEK_END) == 0)
        m_fileEnd = ftell(file);
    if (m_fileEnd < 0)
        m_fileEnd = 0;
    fseek(file, at < 0 ? 0 : at, SEEK_SET);
    m_start = at < 0 ? 0 : at;
    m_dataEnd = m_fileEnd;
}

void CPackageStream::LimitTo(long end)
{
    m_dataEnd = end;
}

int CPackageStream::Locate()
{
    // Attach has measured the file.
    if (!m_file || fseek(m_file, 0, SEEK_SET) != 0)
        return 0;

    long start = 0;
    m_start = 0;
    m_dataEnd = m_fileEnd;
    uint8_t mz[2];
    if (fread(mz, 1, 2, m_file) == 2 && mz[0] == 'M' && mz[1] == 'Z') {
        // An executable: the last four bytes (of a signed one: those before
        // its certificate table) give the package start, and a whole record
        // must fit between it and the trailer.
        long trailerEnd = SignedTrailerEnd(m_file, m_fileEnd);
        if (trailerEnd < 0)
            trailerEnd = m_fileEnd;
        const long last = trailerEnd - kTrailerSize - kSmallestRecord;
        uint8_t trailer[kTrailerSize];
        if (last < 0 || fseek(m_file, trailerEnd - kTrailerSize, SEEK_SET) != 0 ||
            fread(trailer, 1, kTrailerSize, m_file) != kTrailerSize)
            return 0;
        const uint32_t offset = LoadLittleEndian32(trailer);
        if (offset > static_cast<unsigned long>(last))
            return 0;
        start = static_cast<long>(offset);
        m_dataEnd = trailerEnd - kTrailerSize;
    }
    m_start = start;
    return fseek(m_file, start, SEEK_SET) == 0;
}

long CPackageStream::Tell() const
{
    return m_file ? ftell(m_file) : -1;
}

void CPackageStream::SeekForward(long position)
{
    const long here = Tell();
    if (here >= 0 && position > here)
        fseek(m_file, position, SEEK_SET);
}

int CPackageStream::SeekTo(long position)
{
    return fseek(m_file, position, SEEK_SET) == 0;
}

void CPackageStream::BeginRecord()
{
    m_crc = kRecordChecksumStart;
    m_damaged = m_file == 0;
    m_firstBody = 0;
}

int32_t CPackageStream::Int()
{
    int32_t value = 0;
    if (!m_damaged)
        m_crc = ReadInt(m_file, &value, m_crc, &m_damaged);
    return value;
}

char* CPackageStream::String(char* buffer, int size)
{
    buffer[0] = 0;
    if (!m_damaged)
        m_crc = ReadString(m_file, buffer, size, m_crc, &m_damaged);
    return buffer;
}

int32_t CPackageStream::Count()
{
    const int32_t count = Int();
    if (count <= 0)
        return 0;
    const long at = Tell();
    if (at < 0 || at > m_fileEnd || count > (m_fileEnd - at) / 4) {
        m_damaged = 1;
        return 0;
    }
    return count;
}

int CPackageStream::EndRecord(uint32_t* stored)
{
    // Read as an int; what it folds into the running checksum is past caring.
    const uint32_t running = m_crc;
    *stored = static_cast<uint32_t>(Int());
    if (m_damaged || *stored != running)
        return 0;
    m_firstBody = Tell();
    return 1;
}

int CPackageStream::NextBody(int kind, PackageBody* body)
{
    const long size = kind == kBodyFile ? kFileBodyHeaderSize : kStoredBodyHeaderSize;
    uint8_t header[kBodyHeaderMax] = {};
    memset(body, 0, sizeof *body);
    body->end = m_dataEnd;
    const long at = Tell();
    if (!m_file || at < 0 || at > m_dataEnd || m_dataEnd - at < size || !ReadBytes(header, size))
        return -1;
    body->length = LoadLittleEndian32(header);
    body->date = LoadLittleEndian16(header + 4);
    body->time = LoadLittleEndian16(header + 6);
    if (body->length > static_cast<unsigned long>(m_dataEnd - at - size))
        return 0;
    body->end = at + size + static_cast<long>(body->length);
    return 1;
}

void CPackageStream::SkipBody(int kind)
{
    PackageBody body;
    NextBody(kind, &body);
    SeekForward(body.end);
}

char* CPackageStream::NextTextBody(int keep)
{
    PackageBody body;
    const int whole = NextStoredBody(&body);
    if (whole < 0)
        return nullptr;
    // A text cannot reach past the end of the package: it is cut there.
    if (!whole)
        body.length = static_cast<uint32_t>(m_dataEnd - Tell());
    char* text = keep ? static_cast<char*>(malloc(body.length + 1)) : nullptr;
    if (text != nullptr)
        text[fread(text, 1, body.length, m_file)] = 0;
    else
        fseek(m_file, static_cast<long>(body.length), SEEK_CUR);   // later bodies follow it
    return text;
}

int CPackageStream::ReadBytes(void* into, long size)
{
    return fread(into, 1, static_cast<size_t>(size), m_file) == static_cast<size_t>(size);
}

int CPackageStream::ReadRowFlags(unsigned char* flags, int count)
{
    memset(flags, 0, static_cast<size_t>(count));
    const uint32_t length = m_extension.rowFlagsLength;
    if (length == 0 || count <= 0)
        return 1;
    const long back = ftell(m_file);
    const long n = length < static_cast<uint32_t>(count) ? static_cast<long>(length) : count;
    const int read = back >= 0 && SeekTo(m_extension.rowFlagsAt) && ReadBytes(flags, n);
    return SeekTo(back) && read;
}

int CPackageStream::TakeBodyCodec(const uint8_t* value)
{
    // Only solid LZMA is known besides zlib; its parameters are bounded here,
    // before any decoder sees them.
    const unsigned props = value[1];
    const uint32_t dictionary = LoadLittleEndian32(value + 2);
    const uint32_t block = LoadLittleEndian32(value + 6);
    if ((value[0] != kBodyCodecSolidLzma && value[0] != kBodyCodecSolidLzmaContinued) || props >= 9 * 5 * 5 ||
        static_cast<int>(props % 9 + props / 9 % 5) > kLzmaLcLpMax || dictionary < kLzmaDictionaryMin ||
        dictionary > kLzmaDictionaryMax || block < kSolidBlockMin || block > kSolidBlockMax)
        return 0;
    // Blocks continue one dictionary at multiples of 16 bytes, so that a
    // block's position bits (lp and pb, at most 4 each) are those of the
    // stream's position that its encoder counted from.
    if (value[0] == kBodyCodecSolidLzmaContinued && ((dictionary | block) & 15) != 0)
        return 0;
    m_extension.codec = kBodyCodecSolidLzma;
    m_extension.continued = value[0] == kBodyCodecSolidLzmaContinued;
    memcpy(m_extension.lzmaProps, value + 1, kLzmaPropsSize);
    m_extension.dictionarySize = dictionary;
    m_extension.blockSize = block;
    return 1;
}

int CPackageStream::ReadExtension(long at, long end, CExtensionFields* fields)
{
    // The record's header; then each field's header, and a number's value.
    uint8_t bytes[kExtensionHeaderSize];
    memset(&m_extension, 0, sizeof m_extension);
    if (end - at < static_cast<long>(kExtensionHeaderSize) || !SeekTo(at) ||
        !ReadBytes(bytes, kExtensionHeaderSize) || memcmp(bytes, kExtensionMagic, sizeof kExtensionMagic) != 0)
        return 0;
    if (LoadLittleEndian32(bytes + 8) != static_cast<unsigned long>(end - at))
        return -1;
    long left = end - at - static_cast<long>(kExtensionHeaderSize);   // of the fields
    ExtensionField field;
    while (left > 0) {
        left -= kExtensionFieldHeaderSize;
        if (left < 0 || !ReadBytes(bytes, kExtensionFieldHeaderSize))
            return -1;
        const uint32_t kindAndFlags = LoadLittleEndian32(bytes);
        field.kind = static_cast<uint16_t>(kindAndFlags);
        field.flags = static_cast<uint16_t>(kindAndFlags >> 16);
        field.length = LoadLittleEndian32(bytes + 4);
        field.number = 0;
        if (field.length > static_cast<unsigned long>(left))
            return -1;
        left -= static_cast<long>(field.length);
        if (field.kind == kExtensionTotalSize) {
            if (field.length != kExtensionTotalSizeLength || !ReadBytes(bytes, kExtensionTotalSizeLength))
                return -1;
            field.number = LoadLittleEndian32(bytes) | static_cast<uint64_t>(LoadLittleEndian32(bytes + 4)) << 32;
            m_extension.hasTotalSize = 1;
            m_extension.totalSize = field.number;
        } else if (field.kind == kExtensionTextEncoding) {
            // An encoding this reader does not know makes every text unreadable.
            if (field.length != kExtensionTextEncodingLength || !ReadBytes(bytes, 1) || bytes[0] > 1)
                return -1;
            field.number = bytes[0];
            m_extension.textEncoding = bytes[0];
        } else if (field.kind == kExtensionScope) {
            // A scope this installer does not know is not guessed at.
            if (field.length != kExtensionScopeLength || !ReadBytes(bytes, kExtensionScopeLength) ||
                bytes[0] > kScopeEither)
                return -1;
            field.number = bytes[0];
            m_extension.hasScope = 1;
            m_extension.scope = bytes[0];
        } else if (field.kind == kExtensionRowFlags && field.length > 0) {
            m_extension.rowFlagsAt = ftell(m_file);
            m_extension.rowFlagsLength = field.length;
            if (m_extension.rowFlagsAt < 0 || fseek(m_file, static_cast<long>(field.length), SEEK_CUR) != 0)
                return -1;
        } else if (field.kind == kExtensionBodyCodec) {
            if (field.length != kExtensionBodyCodecLength || !ReadBytes(bytes, kExtensionBodyCodecLength) ||
                !TakeBodyCodec(bytes))
                return -1;
        } else if ((field.flags & kExtensionFieldRequired) != 0 ||
                   fseek(m_file, static_cast<long>(field.length), SEEK_CUR) != 0) {
            return -1;   // a field this installer must know and does not, or one it cannot pass
        }
        if (fields != nullptr)
            fields->Field(field);
    }
    m_extension.found = 1;
    return 1;
}
