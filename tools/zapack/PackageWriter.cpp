// Package writing: record fields with the running checksum, stored and
// compressed bodies with their lengths patched in once known.
#include "tools/zapack/PackageWriter.h"

#include "framework/TextCodec.h"

#include <string.h>
#include <zlib.h>

#include <algorithm>

#include "package/FieldReader.h"
#include "package/FileRow.h"
#include "package/PackageLayout.h"
#include "tools/zapack/Platform.h"

namespace zapack {

namespace {

// Size of the read buffers and of the deflate output buffer, which bounds the memory a body needs
// whatever its length.
const size_t kChunk = 64 * 1024;

bool WriteU32(Sink& sink, uint32_t value)
{
    std::string bytes;
    PutU32(bytes, value);
    return sink.Write(bytes.data(), bytes.size());
}

// Writes a 4-byte length placeholder and returns its offset.
uint64_t BeginBody(Sink& sink, bool& ok)
{
    // Taken before the write, so it is the placeholder's own offset, the one PatchU32 needs once
    // the length is known.
    uint64_t at = sink.Tell();
    ok = WriteU32(sink, 0);
    return at;
}

}  // namespace

// Appends the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void PutU32(std::string& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::string ExtensionRecordBytes(const std::string& fields)
{
    std::string out(kExtensionMagic, sizeof kExtensionMagic);
    // The size covers the header as well as the fields, so the fields must be complete before the
    // record is made.
    PutU32(out, static_cast<uint32_t>(kExtensionHeaderSize + fields.size()));
    PutU32(out, 0);
    return out + fields;
}

// Eight bytes stand in front of the value: kind and flags of two bytes each, then the length of
// four, low bytes first. A one-byte value such as the scope thus takes nine bytes.
std::string ExtensionFieldBytes(uint16_t kind, uint16_t flags, const std::string& value)
{
    std::string out;
    out.push_back(static_cast<char>(kind & 0xFF));
    out.push_back(static_cast<char>(kind >> 8));
    out.push_back(static_cast<char>(flags & 0xFF));
    out.push_back(static_cast<char>(flags >> 8));
    PutU32(out, static_cast<uint32_t>(value.size()));
    return out + value;
}

std::string TotalSizeFieldBytes(uint64_t bytes)
{
    std::string value;
    // Low half first, which makes the pair one little-endian 64-bit number: 5 GiB is stored as
    // 0x40000000, then 1.
    PutU32(value, static_cast<uint32_t>(bytes));
    PutU32(value, static_cast<uint32_t>(bytes >> 32));
    return ExtensionFieldBytes(kExtensionTotalSize, 0, value);
}

std::string TextEncodingFieldBytes(bool utf8)
{
    // Required: an installer that would read the texts as Windows-1252
    // refuses the package instead.
    return utf8 ? ExtensionFieldBytes(kExtensionTextEncoding, kExtensionFieldRequired, std::string(1, kTextUtf8))
                : std::string();
}

std::string ScopeFieldBytes(int scope)
{
    return ExtensionFieldBytes(kExtensionScope, 0, std::string(1, static_cast<char>(scope)));
}

std::string RowFlagsFieldBytes(const std::vector<FileEntry>& files)
{
    std::string value;
    bool any = false;
    // Folders get a byte too, so that byte i belongs to row i. With three rows and only the second
    // flagged, the value is still three bytes, the outer two 0.
    for (const FileEntry& f : files) {
        const uint8_t flags = (f.shared ? kRowFlagShared : 0) | (f.config ? kRowFlagConfig : 0) |
                              (f.keep ? kRowFlagKeepOnRemoval : 0);
        value.push_back(static_cast<char>(flags));
        any = any || flags != 0;
    }
    return any ? ExtensionFieldBytes(kExtensionRowFlags, 0, value) : std::string();
}

bool MemorySink::Write(const void* data, size_t size)
{
    bytes.append(static_cast<const char*>(data), size);
    return true;
}

bool MemorySink::PatchU32(uint64_t offset, uint32_t value)
{
    // The four bytes must already have been written: with 10 bytes held, offset 6 is accepted and
    // 7 refused. Replacing four bytes by four leaves Tell unchanged.
    if (offset + 4 > bytes.size())
        return false;
    std::string b;
    PutU32(b, value);
    bytes.replace(offset, 4, b);
    return true;
}

FileSink::FileSink(FILE* stream) : m_stream(stream), m_start(0), m_position(0)
{
    // Offsets given out by Tell count from here, not from the start of the file, so a package can
    // follow other data in the same stream. ftell gives -1 when it fails, which is taken as 0.
    long at = ftell(stream);
    m_start = at > 0 ? static_cast<uint64_t>(at) : 0;
}

bool FileSink::Write(const void* data, size_t size)
{
    // Empty writes are ordinary: the last round of WriteStoredBody has no bytes unless a filter
    // adds some.
    if (size == 0)
        return true;
    if (fwrite(data, 1, size, m_stream) != size)
        return false;
    m_position += size;
    return true;
}

bool FileSink::PatchU32(uint64_t offset, uint32_t value)
{
    std::string b;
    PutU32(b, value);
    if (!SeekTo(m_stream, m_start + offset))
        return false;
    bool ok = fwrite(b.data(), 1, 4, m_stream) == 4;
    // Returns to the end even if the patch failed, because Write relies on the stream standing
    // there. The seek comes first in the expression so that a false ok cannot skip it.
    return SeekTo(m_stream, m_start + m_position) && ok;
}

const char* const kModeNames[4] = {"always", "if-newer", "unless-older", "backup"};

// An unknown kind gives 0. WriteRecord does not consult this count, so whoever fills an
// ObjectEntry has to match it.
int ObjectStringCount(int32_t kind)
{
    switch (kind) {
    case 2: return 3;
    case 3: return 8;
    case 4: return 3;
    case 5: return 8;
    default: return 0;
    }
}

// The cast keeps the bit pattern, so -1 is stored as FF FF FF FF.
bool RecordWriter::Int(int32_t value)
{
    std::string bytes;
    PutU32(bytes, static_cast<uint32_t>(value));
    m_crc = BufferCrc32(bytes.data(), 4, m_crc);
    return m_sink.Write(bytes.data(), 4);
}

// The stored length leaves out the closing zero, and the checksum leaves out both: "ab" is written
// as 02 00 00 00 61 62 00, but only 61 62 is folded in.
bool RecordWriter::String(const std::string& text)
{
    std::string bytes;
    PutU32(bytes, static_cast<uint32_t>(text.size()));
    bytes += text;
    bytes.push_back(0);
    m_crc = BufferCrc32(text.data(), static_cast<int32_t>(text.size()), m_crc);
    return m_sink.Write(bytes.data(), bytes.size());
}

bool RecordWriter::Checksum(uint32_t adjust)
{
    // Unsigned addition, so a large adjust wraps round instead of overflowing.
    return WriteU32(m_sink, m_crc + adjust);
}

std::optional<uint32_t> WriteRecord(Sink& sink, const Record& r)
{
    // The order of the calls below is the stored layout; no field carries a name or tag, so moving
    // one shifts what a reader finds after it. Once a write fails, ok keeps the remaining ones
    // from running.
    RecordWriter w(sink);
    bool ok = w.Int(r.leadingValue);
    ok = ok && w.String(r.product) && w.String(r.version) && w.String(r.company) && w.String(r.copyright);
    ok = ok && w.Int(r.readmeFlag) && w.String(r.readmeSource);
    ok = ok && w.Int(r.licenceFlag) && w.String(r.licenceSource);
    ok = ok && w.String(r.destination);

    ok = ok && w.Int(r.fileCount ? *r.fileCount : static_cast<int32_t>(r.files.size()));
    for (const FileEntry& f : r.files) {
        ok = ok && w.Int(f.kind) && w.String(f.path);
        // Whether a mode follows depends on the kind alone, so a folder's entry is four bytes
        // shorter than a file's with the same path.
        if (f.kind == kEntryKindFile)
            ok = ok && w.Int(f.mode);
    }

    ok = ok && w.Int(r.objectCount ? *r.objectCount : static_cast<int32_t>(r.objects.size()));
    for (const ObjectEntry& o : r.objects) {
        ok = ok && w.Int(o.kind);
        // No string count is stored, only the kind, so a wrong number of strings here would
        // misplace everything that follows.
        for (const std::string& s : o.strings)
            ok = ok && w.String(s);
    }

    ok = ok && w.Int(r.uninstallerFlag) && w.Int(r.passwordFlag) && w.Int(static_cast<int32_t>(r.passwordCheck));
    for (const std::string& s : r.reservedTexts)
        ok = ok && w.String(s);
    ok = ok && w.Int(r.reservedListCount ? *r.reservedListCount : static_cast<int32_t>(r.reservedList.size()));
    for (const std::string& s : r.reservedList)
        ok = ok && w.String(s);
    for (const std::string& s : r.reservedTextsAfter)
        ok = ok && w.String(s);
    ok = ok && w.String(r.runLate) && w.String(r.runEarly);
    ok = ok && w.Int(r.reservedValue);

    uint32_t running = w.RunningChecksum();
    ok = ok && w.Checksum(r.checksumAdjust);
    // An empty optional marks failure, since 0 is a possible checksum.
    if (!ok)
        return std::nullopt;
    return running;
}

uint32_t PasswordCheck(const std::string& password)
{
    return BufferCrc32(password.data(), static_cast<int32_t>(password.size()), kPasswordCheckStart);
}

// The reader keeps only the pointer, so the stream must stay open as long as the reader is used.
ChunkReader ReadFromStream(FILE* stream)
{
    return [stream](char* buffer, size_t size) -> long {
        size_t n = fread(buffer, 1, size, stream);
        // fread gives 0 both at the end and on an error; ferror tells them apart. Bytes read
        // before an error are handed over first.
        if (n == 0 && ferror(stream))
            return -1;
        return static_cast<long>(n);
    };
}

ChunkReader ReadFromString(std::string data)
{
    // The position lives inside the reader, so it serves one pass: at the end it keeps returning
    // 0.
    size_t at = 0;
    return [data = std::move(data), at](char* buffer, size_t size) mutable -> long {
        size_t n = std::min(size, data.size() - at);
        memcpy(buffer, data.data() + at, n);
        at += n;
        return static_cast<long>(n);
    };
}

bool WriteStoredBody(Sink& sink, const ChunkReader& read, std::string& error,
                     const ChunkFilter& filter, const Progress& progress)
{
    // After a failure the placeholder and part of the content remain in the sink, so the output
    // cannot be used.
    bool ok;
    uint64_t lengthAt = BeginBody(sink, ok);
    if (!ok) {
        error = "cannot write the output";
        return false;
    }
    std::vector<char> buffer(kChunk);
    std::string out;
    uint64_t length = 0;
    uint64_t consumed = 0;
    for (bool final = false; !final;) {
        long n = read(buffer.data(), buffer.size());
        if (n < 0) {
            error = "read error";
            return false;
        }
        // The empty read does not end the loop at once: it makes one last round, in which a filter
        // can hand out bytes it held back.
        final = n == 0;
        consumed += static_cast<uint64_t>(n);
        const char* data = buffer.data();
        size_t size = static_cast<size_t>(n);
        if (filter) {
            out.clear();
            if (!filter(buffer.data(), size, final, out, error))
                return false;
            data = out.data();
            size = out.size();
        }
        // Counts the bytes stored, after the filter, while consumed counts source bytes for the
        // progress report.
        length += size;
        // Checked in 64 bits before the chunk is written, because the patched field has only 32:
        // 4294967295 bytes still fit, one more would be stored as 0.
        if (length > kMaxBodyLength) {
            error = "body is over 4 GiB, more than a package can hold";
            return false;
        }
        if (!sink.Write(data, size)) {
            error = "cannot write the output";
            return false;
        }
        if (progress)
            progress(consumed);
    }
    if (!sink.PatchU32(lengthAt, static_cast<uint32_t>(length))) {
        error = "cannot write the output";
        return false;
    }
    return true;
}

bool WriteCompressedBody(Sink& sink, const ChunkReader& read, uint16_t dosDate, uint16_t dosTime,
                         int level, std::string& error, const Progress& progress)
{
    bool ok;
    // The length patched here covers the zlib stream only, not the four stamp bytes that follow
    // the placeholder.
    uint64_t lengthAt = BeginBody(sink, ok);
    std::string stamp;
    stamp.push_back(static_cast<char>(dosDate & 0xFF));
    stamp.push_back(static_cast<char>(dosDate >> 8));
    stamp.push_back(static_cast<char>(dosTime & 0xFF));
    stamp.push_back(static_cast<char>(dosTime >> 8));
    if (!ok || !sink.Write(stamp.data(), stamp.size())) {
        error = "cannot write the output";
        return false;
    }

    z_stream z;
    memset(&z, 0, sizeof z);
    if (deflateInit(&z, level) != Z_OK) {
        error = "cannot start the compressor";
        return false;
    }
    std::vector<char> in(kChunk), out(kChunk);
    uint64_t length = 0;
    uint64_t consumed = 0;
    bool good = true;
    // Errors from here on leave the loop through good instead of returning, so that deflateEnd
    // frees the compressor's memory.
    for (bool final = false; good && !final;) {
        long n = read(in.data(), in.size());
        if (n < 0) {
            error = "read error";
            good = false;
            break;
        }
        final = n == 0;
        consumed += static_cast<uint64_t>(n);
        z.next_in = reinterpret_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(n);
        int rc;
        // A full output buffer means deflate may hold more, so it is called again; once it leaves
        // room, the input has been used up and the next read may overwrite it. The final round
        // goes on until Z_STREAM_END, when the stream's trailer is out.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            rc = deflate(&z, final ? Z_FINISH : Z_NO_FLUSH);
            size_t produced = out.size() - z.avail_out;
            length += produced;
            if (length > kMaxBodyLength) {
                error = "compressed body is over 4 GiB, more than a package can hold";
                good = false;
                break;
            }
            if (!sink.Write(out.data(), produced)) {
                error = "cannot write the output";
                good = false;
                break;
            }
        } while (z.avail_out == 0 || (final && rc != Z_STREAM_END));
        if (progress && good)
            progress(consumed);
    }
    deflateEnd(&z);
    if (!good)
        return false;
    if (!sink.PatchU32(lengthAt, static_cast<uint32_t>(length))) {
        error = "cannot write the output";
        return false;
    }
    return true;
}

// Date: years since 1980 from bit 9, month from bit 5, day below. Time: hour from bit 11, minute
// from bit 5, then seconds halved. 2024-03-15 14:30:59 gives 0x586F and 0x73DD, which reads back
// as second 58.
void DosStamp(int year, int month, int day, int hour, int minute, int second, uint16_t* dosDate, uint16_t* dosTime)
{
    if (year < 1980) {
        year = 1980; month = 1; day = 1; hour = 0; minute = 0; second = 0;
    } else if (year > 2107) {
        year = 2107; month = 12; day = 31; hour = 23; minute = 59; second = 58;
    }
    if (second > 59)
        second = 59;    // a leap second
    *dosDate = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    *dosTime = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

}  // namespace zapack

