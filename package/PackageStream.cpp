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

}  // namespace

CPackageStream::CPackageStream()
    : m_file(0), m_fileEnd(0), m_start(0), m_dataEnd(0), m_firstBody(0), m_crc(kRecordChecksumStart),
      m_damaged(0), m_damageAt(-1), m_extensionEnd(0)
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
    FILE* file = PlatOpenFile("install.1", "rb");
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
    if (!m_file || fseek(m_file, 0, SEEK_END) != 0)
        return 0;
    m_fileEnd = ftell(m_file);
    if (m_fileEnd < 0 || fseek(m_file, 0, SEEK_SET) != 0) {
        m_fileEnd = 0;
        return 0;
    }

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
    return m_file && position >= 0 && fseek(m_file, position, SEEK_SET) == 0;
}

void CPackageStream::SetDamaged(long at)
{
    if (!m_damaged)
        m_damageAt = at;
    m_damaged = 1;
}

void CPackageStream::BeginRecord()
{
    m_crc = kRecordChecksumStart;
    m_damaged = 0;
    m_damageAt = -1;
    m_firstBody = 0;
}

int32_t CPackageStream::Int()
{
    int32_t value = 0;
    if (m_damaged || !m_file)
        return value;
    const long at = Tell();
    int damaged = 0;
    m_crc = ReadInt(m_file, &value, m_crc, &damaged);
    if (damaged)
        SetDamaged(at);
    return value;
}

char* CPackageStream::String(char* buffer, int size)
{
    buffer[0] = 0;
    if (m_damaged || !m_file)
        return buffer;
    const long at = Tell();
    int damaged = 0;
    m_crc = ReadString(m_file, buffer, size, m_crc, &damaged);
    if (damaged)
        SetDamaged(at);
    return buffer;
}

int32_t CPackageStream::Count()
{
    const long field = Tell();
    const int32_t count = Int();
    if (count <= 0)
        return 0;
    const long at = Tell();
    if (at < 0 || at > m_fileEnd || count > (m_fileEnd - at) / 4) {
        SetDamaged(field);
        return 0;
    }
    return count;
}

int CPackageStream::EndRecord(uint32_t* stored)
{
    int32_t value = 0;
    *stored = 0;
    if (!m_damaged && m_file) {
        const long at = Tell();
        int damaged = 0;
        ReadInt(m_file, &value, 0, &damaged);
        if (damaged)
            SetDamaged(at);
    }
    *stored = static_cast<uint32_t>(value);
    if (m_damaged || *stored != m_crc)
        return 0;
    m_firstBody = Tell();
    return 1;
}

int CPackageStream::NextBody(int kind, PackageBody* body)
{
    const long size = kind == kBodyFile ? kFileBodyHeaderSize : kStoredBodyHeaderSize;
    uint8_t header[kBodyHeaderMax];
    memset(body, 0, sizeof *body);
    body->end = m_dataEnd;
    const long at = Tell();
    body->at = at;
    if (at < 0 || at > m_dataEnd || m_dataEnd - at < size ||
        fread(header, 1, static_cast<size_t>(size), m_file) != static_cast<size_t>(size))
        return 0;
    body->content = at + size;
    body->length = LoadLittleEndian32(header);
    if (kind == kBodyFile) {
        body->date = LoadLittleEndian16(header + 4);
        body->time = LoadLittleEndian16(header + 6);
    }
    if (body->length > static_cast<unsigned long>(m_dataEnd - body->content))
        return 0;
    body->end = body->content + static_cast<long>(body->length);
    return 1;
}

int CPackageStream::NextStoredBody(PackageBody* body)
{
    return NextBody(kBodyStored, body);
}

int CPackageStream::NextFileBody(PackageBody* body)
{
    return NextBody(kBodyFile, body);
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
    if (!NextStoredBody(&body)) {
        if (body.content == 0)
            return nullptr;
        // A text cannot reach past the end of the package: it is cut there.
        body.length = static_cast<uint32_t>(body.end - body.content);
    }
    char* text = keep ? static_cast<char*>(malloc(body.length + 1)) : nullptr;
    if (text != nullptr)
        text[fread(text, 1, body.length, m_file)] = 0;
    else
        fseek(m_file, body.content + static_cast<long>(body.length), SEEK_SET);   // later bodies follow it
    return text;
}

int CPackageStream::BeginExtension(long at, long end)
{
    uint8_t header[kExtensionHeaderSize];
    m_extensionEnd = at;
    if (at < m_start || end > m_dataEnd || end - at < static_cast<long>(kExtensionHeaderSize) || !SeekTo(at) ||
        fread(header, 1, sizeof header, m_file) != sizeof header ||
        memcmp(header, kExtensionMagic, sizeof kExtensionMagic) != 0 ||
        LoadLittleEndian32(header + 8) != static_cast<unsigned long>(end - at))
        return 0;
    m_extensionEnd = end;
    return 1;
}

int CPackageStream::NextExtensionField(ExtensionField* field)
{
    uint8_t header[kExtensionFieldHeaderSize];
    memset(field, 0, sizeof *field);
    const long at = Tell();
    field->at = at;
    if (at == m_extensionEnd)
        return 0;
    if (at < 0 || m_extensionEnd - at < static_cast<long>(kExtensionFieldHeaderSize) ||
        fread(header, 1, sizeof header, m_file) != sizeof header)
        return -1;
    field->kind = LoadLittleEndian16(header);
    field->flags = LoadLittleEndian16(header + 2);
    field->length = LoadLittleEndian32(header + 4);
    const long value = at + static_cast<long>(kExtensionFieldHeaderSize);
    if (field->length > static_cast<unsigned long>(m_extensionEnd - value))
        return -1;
    if (field->kind == kExtensionTotalSize) {
        uint8_t bytes[kExtensionTotalSizeLength];
        if (field->length != kExtensionTotalSizeLength || fread(bytes, 1, sizeof bytes, m_file) != sizeof bytes)
            return -1;
        field->number = LoadLittleEndian32(bytes) | static_cast<uint64_t>(LoadLittleEndian32(bytes + 4)) << 32;
        return 1;
    }
    return SeekTo(value + static_cast<long>(field->length)) ? 1 : -1;
}

int CPackageStream::ReadExtension(long at, long end)
{
    memset(&m_extension, 0, sizeof m_extension);
    if (!BeginExtension(at, end))
        return 0;
    ExtensionField field;
    int next;
    while ((next = NextExtensionField(&field)) > 0) {
        if (field.kind == kExtensionTotalSize) {
            m_extension.hasTotalSize = 1;
            m_extension.totalSize = field.number;
        } else if (field.flags & kExtensionFieldRequired) {
            next = -1;   // a field this installer cannot do without and does not know
            break;
        }
    }
    if (next < 0) {
        memset(&m_extension, 0, sizeof m_extension);
        return 0;
    }
    m_extension.found = 1;
    m_extension.at = at;
    m_extension.length = static_cast<uint32_t>(end - at);
    return 1;
}
