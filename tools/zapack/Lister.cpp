// Walks a package field by field and body by body, printing what it finds.
// Everything is read through the installer's own package stream, with its
// limits; the record is checked once more at the end with the installer's
// record loader, and the package with the installer's check.
#include "tools/zapack/Lister.h"

#include "framework/TextCodec.h"

#include <errno.h>
#include <string.h>
#include <sys/stat.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "engine/SolidReader.h"
#include "package/CheckBlock.h"
#include "package/FieldReader.h"
#include "package/FileRow.h"
#include "package/PackageCheck.h"
#include "package/PackageLayout.h"
#include "package/PackageStream.h"
#include "package/SignedImage.h"
#include "package/ProjectRecord.h"
#include "tools/zapack/CheckBlockWriter.h"
#include "tools/zapack/PackageWriter.h"
#include "tools/zapack/Text.h"

namespace zapack {

namespace {

// Thrown by the walker at the first thing that is wrong and caught in ListPackage, which prints
// it. The offset counts from the start of the file, not of the package, and also decides there
// whether the file is called damaged or of another kind.
struct Damage
{
    long offset;
    std::string what;
};

// A text as the terminal shows it: one that is UTF-8 (a UTF-8 package's, or
// plain ASCII) as it is, any other as Windows-1252. The record is listed
// before the extension record that says which it is.
std::string Quote(const std::string& stored)
{
    std::string out = "\"";
    for (char c : IsUtf8Text(stored.c_str()) ? stored : Cp1252ToUtf8(stored)) {
        // The byte is compared unsigned: where char is signed, the bytes of a UTF-8 sequence would
        // be negative, fall below 0x20 and be escaped. A line feed comes out as \x0A, so a text
        // cannot break the listing's lines.
        unsigned char b = static_cast<unsigned char>(c);
        if (c == '"') {
            out += "\\\"";
        } else if (b < 0x20 || b == 0x7F) {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02X", b);
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// Unpacks a DOS date and time: 7 bits of years since 1980, 4 of month, 5 of day; 5 bits of hour, 6
// of minute, 5 of seconds halved. So 0x5A21 and 0x6C0F give 45, 1, 1 and 13, 32, 15, which is
// 2025-01-01 13:32:30. Values out of range are shown in hexadecimal and do not count as damage.
std::string Stamp(uint16_t date, uint16_t time)
{
    int year = (date >> 9) + 1980, month = (date >> 5) & 15, day = date & 31;
    int hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
    char text[64];
    if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59)
        snprintf(text, sizeof text, "invalid stamp %04X %04X", date, time);
    else
        snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
    return text;
}

// Reads through the installer's own package stream, which says where a
// field or body is damaged; the walker only says what the damage is.
class Walker
{
public:
    Walker(CPackageStream& stream, FILE* out) : m_stream(stream), m_out(out) {}

    // The three walks are called in this order. Record notes which bodies to expect, Bodies uses
    // those notes and adds up the inflated bytes, and Block starts where Bodies left the stream
    // and compares that sum with the extension record. SetSolid has to come before Bodies.
    void Record();
    void Bodies(long bodyEnd);
    // What follows the last body: nothing, or the check block, with or
    // without an extension record in front of it.
    void Block(const std::string& path, long packageStart, long bodyEnd);
    long FirstBody() const { return m_stream.FirstBody(); }
    // The file bodies are solid LZMA, as the installer's check of the
    // package found its extension record to say.
    void SetSolid(const PackageExtension& extension) { m_solid = extension; }

private:
    long Tell() const { return m_stream.Tell(); }
    // The 4-byte value stored at offset (a length or count to explain).
    bool StoredU32(long at, uint32_t* value);
    int32_t Int(const std::string& what);
    std::string String(const std::string& what, int size = CProjectRecord::kBufferSize);
    int32_t Count(const std::string& what);
    uint32_t StoredBody(const std::string& what, long bodyEnd);
    void CompressedBody(const std::string& what, long bodyEnd);
    void SolidBodies(long bodyEnd);
    void Extension(long at, long end);

    CPackageStream& m_stream;
    FILE* m_out;
    std::vector<std::string> m_bodyRows;    // targets of the rows that have a body
    // Each is true only when its flag in the record is exactly 1; another value is printed but
    // announces no body.
    bool m_readme = false, m_licence = false, m_uninstaller = false;
    uint64_t m_inflated = 0;                // bytes of the file bodies, inflated
    std::optional<PackageExtension> m_solid;
};

// Moves the stream and does not put it back. Its callers use it only after a read has failed, to
// explain the failure, and then throw, so the position no longer matters to them.
bool Walker::StoredU32(long at, uint32_t* value)
{
    unsigned char bytes[4];
    if (!m_stream.SeekTo(at) || fread(bytes, 1, 4, m_stream.File()) != 4)
        return false;
    *value = LoadLittleEndian32(bytes);
    return true;
}

// The offset is taken before the read, so that the damage is reported at the start of the field
// and not where reading stopped.
int32_t Walker::Int(const std::string& what)
{
    const long at = Tell();
    const int32_t value = m_stream.Int();
    if (m_stream.Damaged())
        throw Damage{at, "the file ends inside " + what};
    return value;
}

// The size counts the terminating zero, so with a size of 10 a text of 9 bytes is the longest. The
// stream only says that the field is damaged; the code after that reads the length again and tests
// one cause after the other.
std::string Walker::String(const std::string& what, int size)
{
    const long at = Tell();
    std::vector<char> buffer(size);
    m_stream.String(buffer.data(), size);
    if (!m_stream.Damaged())
        return buffer.data();

    // Say what was wrong with the field.
    uint32_t length;
    if (!StoredU32(at, &length))
        throw Damage{at, "the file ends inside the length of " + what};
    const int32_t n = static_cast<int32_t>(length);
    if (n < 0 || n > size - 1)
        throw Damage{at, what + " claims " + std::to_string(length) + " bytes; at most " +
                             std::to_string(size - 1) + " fit"};
    // A field takes 4 bytes of length, the text and a zero: at offset 100 with 5 bytes of text it
    // ends at 110. The length has been found to be in range just before, so this sum works with a
    // small number.
    if (at + 4 + static_cast<long>(n) + 1 > m_stream.FileEnd())
        throw Damage{at, "the file ends inside " + what};
    // Reached by elimination: the length can be read, is in range and leaves the field inside the
    // file, so the closing zero is what remains.
    throw Damage{at, what + " lacks its terminating zero byte"};
}

// A count that the stream refuses is thrown here, before a loop runs on it. The message shows the
// stored value as signed, so four FF bytes appear as -1, and counts the bytes left from behind the
// count itself.
int32_t Walker::Count(const std::string& what)
{
    const long at = Tell();
    const int32_t count = m_stream.Count();
    if (!m_stream.Damaged())
        return count;
    uint32_t stored;
    if (at + 4 > m_stream.FileEnd() || !StoredU32(at, &stored))
        throw Damage{at, "the file ends inside " + what};
    const long left = m_stream.FileEnd() - (at + 4);
    throw Damage{at, what + " " + std::to_string(static_cast<int32_t>(stored)) + " cannot fit in the " +
                         std::to_string(left) + " bytes left"};
}

// The fields carry no names or tags, so what a value means depends only on its place. Each Int,
// String or Count call both reads a field and moves to the next; leaving one out or swapping two
// would misread everything that follows.
void Walker::Record()
{
    m_stream.BeginRecord();
    fprintf(m_out, "leading value  %d\n", Int("the leading value"));
    fprintf(m_out, "product        %s\n", Quote(String("the product")).c_str());
    fprintf(m_out, "version        %s\n", Quote(String("the version")).c_str());
    fprintf(m_out, "company        %s\n", Quote(String("the company")).c_str());
    fprintf(m_out, "copyright      %s\n", Quote(String("the copyright")).c_str());
    int32_t flag = Int("the readme flag");
    m_readme = flag == 1;
    fprintf(m_out, "readme         %d, source %s\n", flag, Quote(String("the readme source")).c_str());
    flag = Int("the licence flag");
    m_licence = flag == 1;
    fprintf(m_out, "licence        %d, source %s\n", flag, Quote(String("the licence source")).c_str());
    fprintf(m_out, "destination    %s\n", Quote(String("the destination")).c_str());

    int32_t count = Count("the file count");
    fprintf(m_out, "files          %d\n", count);
    for (int32_t i = 0; i < count; ++i) {
        std::string row = "file row " + std::to_string(i);
        int32_t kind = Int("the kind of " + row);
        std::string path = String("the path of " + row, CProjectRecord::kRowPathSize);
        std::string how;
        // Only a file row stores a mode after its path, and only a file row has a body. Reading a
        // mode for another kind would take the first bytes of the next row.
        if (kind == kEntryKindFile) {
            int32_t mode = Int("the mode of " + row);
            // The range test guards the index into the table of names; a mode outside it is listed
            // by its number and is not treated as damage.
            how = mode >= kEntryModeAlways && mode <= kEntryModeBackup ? kModeNames[mode] : "mode " + std::to_string(mode);
            m_bodyRows.push_back(path);
        }
        std::string what = kind == kEntryKindFile ? "file" : kind == kEntryKindFolder ? "folder" : "kind " + std::to_string(kind);
        fprintf(m_out, "  %-5d %-8s %-13s %s\n", i, what.c_str(), how.c_str(), Quote(path).c_str());
    }

    count = Count("the object count");
    fprintf(m_out, "objects        %d\n", count);
    for (int32_t i = 0; i < count; ++i) {
        std::string object = "object " + std::to_string(i);
        int32_t kind = Int("the kind of " + object);
        if (kind == 4) {
            // The strings are read in separate statements, in the order they are stored, because
            // C++ does not fix the order in which the arguments of one call are evaluated. The
            // line printed below shows them in another order.
            std::string parent = String("the parent of " + object, CProjectRecord::kIdentifierSize);
            std::string title = String("the title of " + object);
            std::string id = String("the identifier of " + object, CProjectRecord::kIdentifierSize);
            fprintf(m_out, "  %-5d folder   %s id %s parent %s\n", i, Quote(title).c_str(), Quote(id).c_str(),
                    Quote(parent).c_str());
        } else if (kind == 5) {
            // These names serve the error messages and must stay in the order the strings are
            // stored, which is also the order the kProgram constants index. Only the parent is
            // held to the limit for identifiers; the other seven may fill a whole buffer.
            static const char* const names[] = {"parent", "title", "program type", "path", "arguments",
                                                "working directory", "first extra string", "second extra string"};
            std::string s[8];
            for (int k = 0; k < 8; ++k)
                s[k] = String("the " + std::string(names[k]) + " of " + object, k == kProgramParent ? CProjectRecord::kIdentifierSize : CProjectRecord::kBufferSize);
            fprintf(m_out, "  %-5d program  %s parent %s path %s arguments %s working dir %s type %s extra %s, %s\n",
                    i, Quote(s[kProgramTitle]).c_str(), Quote(s[kProgramParent]).c_str(),
                    Quote(s[kProgramPath]).c_str(), Quote(s[kProgramArguments]).c_str(),
                    Quote(s[kProgramWorkDir]).c_str(), Quote(s[kProgramType]).c_str(),
                    Quote(s[kProgramExtra1]).c_str(), Quote(s[kProgramExtra2]).c_str());
        } else {
            // A kind without its own branch is still read to its end, with ObjectStringCount
            // saying how many strings it has; otherwise the next object would be looked for in the
            // middle of this one.
            std::string strings;
            for (int k = 0; k < ObjectStringCount(kind); ++k)
                strings += (k ? ", " : " ") + Quote(String("string " + std::to_string(k) + " of " + object));
            fprintf(m_out, "  %-5d kind %d%s\n", i, kind, strings.c_str());
        }
    }

    flag = Int("the uninstaller flag");
    m_uninstaller = flag == 1;
    fprintf(m_out, "uninstaller    %d\n", flag);
    flag = Int("the password flag");
    uint32_t check = static_cast<uint32_t>(Int("the password check"));
    fprintf(m_out, "password       %d, check value 0x%08X\n", flag, check);
    std::string texts;
    for (int k = 0; k < 4; ++k)
        texts += (k ? ", " : "") + Quote(String("reserved text " + std::to_string(k)));
    fprintf(m_out, "reserved texts %s\n", texts.c_str());
    count = Count("the reserved list count");
    texts.clear();
    for (int32_t k = 0; k < count; ++k)
        texts += ", " + Quote(String("reserved list entry " + std::to_string(k)));
    fprintf(m_out, "reserved list  %d%s\n", count, texts.c_str());
    texts.clear();
    // These two go on with the numbering of the four texts before the list, so an error names them
    // as reserved texts 4 and 5.
    for (int k = 0; k < 2; ++k)
        texts += (k ? ", " : "") + Quote(String("reserved text " + std::to_string(4 + k)));
    fprintf(m_out, "reserved texts %s\n", texts.c_str());
    fprintf(m_out, "run late       %s\n", Quote(String("the late run entry")).c_str());
    fprintf(m_out, "run early      %s\n", Quote(String("the early run entry")).c_str());
    fprintf(m_out, "reserved value %d\n", Int("the reserved value"));

    // Both values are fetched before EndRecord reads the stored checksum: the offset then points
    // at that checksum, and the message can show the sum as it stood after the last field.
    const long at = Tell();
    const uint32_t running = m_stream.RecordCrc();
    uint32_t stored;
    if (!m_stream.EndRecord(&stored)) {
        // EndRecord fails in two ways: the stream is damaged when the checksum could not be read
        // in full, and sound when it was read but differs.
        if (m_stream.Damaged())
            throw Damage{at, "the file ends inside the stored checksum"};
        char text[96];
        snprintf(text, sizeof text, "stored checksum 0x%08X differs from the running checksum 0x%08X", stored, running);
        throw Damage{at, text};
    }
    fprintf(m_out, "checksum       0x%08X (matches)\n", stored);
}

// Handles a body that is kept as it is. A negative result means that there is no body to read
// here, zero that its stated length does not fit. The content is skipped, not examined; only the
// CRC-32 in the check block covers it.
uint32_t Walker::StoredBody(const std::string& what, long bodyEnd)
{
    const long at = Tell();
    PackageBody body;
    const int whole = m_stream.NextStoredBody(&body);
    if (whole < 0)
        throw Damage{at, "the package ends before the " + what};
    // The end is also held against bodyEnd, since the file can go on behind the package with a
    // trailer and a signature, and a body must not reach into them.
    if (whole == 0 || body.end > bodyEnd)
        throw Damage{at, "the " + what + " (" + std::to_string(body.length) + " bytes) runs past the end of the package"};
    m_stream.SeekForward(body.end);
    fprintf(m_out, "  @%-10ld %-30s stored      %u bytes\n", at, what.c_str(), body.length);
    return body.length;
}

// Inflates one file body completely and throws the output away, to prove that the body holds
// exactly one whole zlib stream. On success the stream stands behind the body, ready for the next
// one.
void Walker::CompressedBody(const std::string& what, long bodyEnd)
{
    const long at = Tell();
    const long content = at + kFileBodyHeaderSize;
    PackageBody body;
    const int whole = m_stream.NextFileBody(&body);
    const uint32_t n = body.length;
    if (whole < 0)
        throw Damage{at, "the package ends before the body of " + what};
    if (whole == 0 || body.end > bodyEnd)
        throw Damage{at, "the body of " + what + " (" + std::to_string(n) + " bytes) runs past the end of the package"};
    if (n == 0) {
        // No stream at all: the installer writes an empty file for it.
        fprintf(m_out, "  @%-10ld %-30s compressed  0 bytes, %s, empty file\n", at, what.c_str(),
                Stamp(body.date, body.time).c_str());
        return;
    }

    z_stream z;
    // zlib takes its allocators and first input from this structure, and null in those fields
    // selects its own defaults, so it must be cleared before inflateInit.
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        throw Damage{at, "cannot start zlib"};
    std::vector<unsigned char> in(64 * 1024), out(64 * 1024);
    uint64_t inflated = 0;
    uint32_t left = n;
    int rc = Z_OK;
    while (left > 0 && rc != Z_STREAM_END) {
        size_t chunk = left < in.size() ? left : in.size();
        if (fread(in.data(), 1, chunk, m_stream.File()) != chunk) {
            inflateEnd(&z);
            throw Damage{at, "read error in the body of " + what};
        }
        left -= static_cast<uint32_t>(chunk);
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(chunk);
        // A full output buffer can mean that more output is waiting, so inflate is called again
        // until it leaves room. If a chunk yields exactly 65536 bytes, the extra call has nothing
        // to do and returns Z_BUF_ERROR, which is no damage: the outer loop goes on with the next
        // chunk.
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            rc = inflate(&z, Z_NO_FLUSH);
            inflated += out.size() - z.avail_out;
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
                std::string message = z.msg ? z.msg : "error " + std::to_string(rc);
                // total_in counts the compressed bytes consumed, so adding it to the start of the
                // content gives a position in the file. It is read before inflateEnd, which every
                // way out from here has to call, as nothing else frees the zlib state.
                long stop = content + static_cast<long>(z.total_in);
                inflateEnd(&z);
                throw Damage{at, "the body of " + what + " does not inflate (zlib: " + message + ", at byte " +
                                     std::to_string(stop) + ")"};
            }
        } while (z.avail_out == 0 && rc != Z_STREAM_END);
    }
    // What is left over is the part never read from the file plus the part read but not consumed.
    // With a body of 100000 bytes whose stream ends after 65000, the first chunk leaves 34464
    // unread and 536 unconsumed, together 35000, and the damage is placed 65000 bytes into the
    // content.
    uint32_t unused = left + z.avail_in;
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw Damage{at, "the body of " + what + " ends before its zlib stream does"};
    if (unused > 0)
        throw Damage{content + static_cast<long>(n - unused),
                     "the body of " + what + " has " + std::to_string(unused) + " bytes after its zlib stream"};
    // The content was read directly from the underlying file, so the stream is set to the body's
    // end before the next header is read. The line below can call the Adler-32 good because
    // inflate reports the end of a stream only after that sum has matched.
    m_stream.SeekTo(body.end);
    m_inflated += inflated;
    fprintf(m_out, "  @%-10ld %-30s compressed  %u bytes, %s, %llu bytes inflated, Adler-32 good\n", at, what.c_str(), n,
            Stamp(body.date, body.time).c_str(), static_cast<unsigned long long>(inflated));
}

// Here one compressed stream holds the content of all file rows, so they can only be gone through
// from the first to the last, and a fault in one ends the walk.
void Walker::SolidBodies(long bodyEnd)
{
    const long at = Tell();
    PackageBody body;
    if (m_stream.NextFileBody(&body) <= 0 || body.end > bodyEnd)
        throw Damage{at, "the solid body runs past the end of the package"};
    // The header was read only for the length and the bounds test; the reader has to begin at the
    // header itself, so the stream goes back to it.
    m_stream.SeekTo(at);
    fprintf(m_out, "  @%-10ld solid LZMA                     %u bytes, dictionary %u bytes, blocks of %u bytes %s\n",
            at, body.length, m_solid->dictionarySize, m_solid->blockSize,
            m_solid->continued ? "sharing it" : "on their own");
    CSolidReader reader;
    if (!reader.Begin(m_stream, *m_solid))
        throw Damage{at, "the solid body does not begin as one (or its dictionary cannot be had)"};
    for (size_t i = 0; i < m_bodyRows.size(); ++i) {
        uint32_t size;
        uint16_t date, time;
        if (!reader.NextRow(&size, &date, &time) || reader.CopyRow(nullptr) != 1)
            throw Damage{at, "the solid body does not inflate at " + Quote(m_bodyRows[i])};
        m_inflated += size;
        fprintf(m_out, "               %-30s %u bytes, %s\n", Quote(m_bodyRows[i]).c_str(), size,
                Stamp(date, time).c_str());
    }
    // End takes the index of the last row: with three rows it is 2. The caller makes sure that
    // there is at least one row, so this does not become -1. The file bodies after the first must
    // be there but empty.
    if (!reader.End(static_cast<int>(m_bodyRows.size()) - 1))
        throw Damage{at, "the solid body does not end with the last row, or a later file body is not empty"};
}

// Bodies carry no names, so the order is fixed: readme, licence, files in row order, uninstaller.
// The flags and rows that Record noted are all that tells which body is which.
void Walker::Bodies(long bodyEnd)
{
    fprintf(m_out, "bodies\n");
    if (m_readme)
        StoredBody("readme text", bodyEnd);
    if (m_licence)
        StoredBody("licence text", bodyEnd);
    if (m_solid && !m_bodyRows.empty())
        SolidBodies(bodyEnd);
    else
        for (size_t i = 0; i < m_bodyRows.size(); ++i)
            CompressedBody(Quote(m_bodyRows[i]), bodyEnd);
    if (m_uninstaller)
        StoredBody("uninstaller", bodyEnd);
}

// Prints each field of the extension record as the installer reads it.
class ExtensionPrinter : public CExtensionFields
{
public:
    ExtensionPrinter(FILE* out, uint64_t inflated) : m_out(out), m_inflated(inflated) {}

    void Field(const ExtensionField& field) override
    {
        // The position moves on before the field is looked at, so when reading stops at a bad
        // field, m_next is where that field starts. Extension uses this to report the place.
        const long at = m_next;
        m_next += static_cast<long>(kExtensionFieldHeaderSize + field.length);
        if (field.kind == kExtensionTotalSize) {
            fprintf(m_out, "  total size   %llu bytes of files%s\n", static_cast<unsigned long long>(field.number),
                    field.number == m_inflated ? " (matches the bodies)" : "");
            // The mismatch is kept and not thrown, so that the remaining fields are still printed
            // and a malformed one among them is reported first. Only the first mismatch is kept.
            if (field.number != m_inflated && !m_wrong)
                m_wrong = Damage{at, "the extension record's total size " + std::to_string(field.number) +
                                               " differs from the bodies' " + std::to_string(m_inflated) + " bytes"};
        } else if (field.kind == kExtensionScope) {
            static const char* const kNames[] = {"machine", "user", "either"};
            fprintf(m_out, "  scope        %s\n", kNames[field.number]);
        } else if (field.kind == kExtensionRowFlags) {
            // The field holds one byte for each row, so its length is the number of rows.
            fprintf(m_out, "  row flags    %u rows (shared, configuration and kept files)\n", field.length);
        } else if (field.kind == kExtensionBodyCodec) {
            fprintf(m_out, "  body codec   solid LZMA (required)\n");
        } else if (field.kind == kExtensionTextEncoding) {
            fprintf(m_out, "  text         %s\n", field.number == kTextUtf8 ? "UTF-8" : "Windows-1252");
        } else {
            fprintf(m_out, "  field %-6u %u bytes, flags 0x%04X, not known here\n", field.kind, field.length,
                    field.flags);
        }
    }

    std::optional<Damage> m_wrong;
    long m_next = 0;    // behind the last sound field

private:
    FILE* m_out;
    uint64_t m_inflated;
};

void Walker::Extension(long at, long end)
{
    fprintf(m_out, "extension      @%ld, %ld bytes\n", at, end - at);
    // The printer compares the stated total with the bytes inflated so far, so all bodies must
    // have been walked before this.
    ExtensionPrinter printer(m_out, m_inflated);
    printer.m_next = at + static_cast<long>(kExtensionHeaderSize);
    if (m_stream.ReadExtension(at, end, &printer) != 1) {
        const long field = printer.m_next;
        // If no field was accepted, the header may be at fault, so its stated length, 8 bytes into
        // the record, is compared with the room the record really has. If they agree, or a field
        // had been accepted, the damage lies in the field at m_next.
        if (field == at + static_cast<long>(kExtensionHeaderSize) && end - at >= static_cast<long>(kExtensionHeaderSize)) {
            uint32_t length = 0;
            if (StoredU32(at + 8, &length) && length != static_cast<uint32_t>(end - at))
                throw Damage{at, "the extension record states " + std::to_string(length) + " bytes, has " +
                                     std::to_string(end - at)};
        }
        throw Damage{field, "the extension record's field at byte " + std::to_string(field) +
                                " runs past the record's end, has a length its kind does not have, or must be "
                                "known to the installer and is not"};
    }
    if (printer.m_wrong)
        throw *printer.m_wrong;
}

void Walker::Block(const std::string& path, long packageStart, long bodyEnd)
{
    const long last = Tell();
    // A block's last eight bytes say that it ends the package.
    uint32_t claimed = 0;
    unsigned char tail[8];
    // The tail is read only if 8 bytes lie behind the last body; otherwise the end of a body could
    // be taken for a block's. A claimed length of 0 stands for no recognisable block.
    if (bodyEnd - last >= 8 && m_stream.SeekTo(bodyEnd - 8) && fread(tail, 1, 8, m_stream.File()) == 8)
        claimed = CheckBlockLengthFromTail(tail);
    // A package may end with its last body; it then has no CRC-32 to compare, and this is not
    // damage.
    if (last == bodyEnd) {
        fprintf(m_out, "check block    none\n");
        return;
    }
    // An extension record lies between the last body and the block.
    long at = last;
    // More bytes than the block claims leave a gap. If the last body ends at 1000, the package at
    // 1100 and the block claims 24 bytes, the block starts at 1076 and the 76 bytes before it must
    // begin with the extension's magic. If they do not, the start goes back to 1000 and the tests
    // below report the surplus.
    if (claimed != 0 && bodyEnd - last > static_cast<long>(claimed)) {
        at = bodyEnd - static_cast<long>(claimed);
        unsigned char magic[sizeof kExtensionMagic];
        if (m_stream.SeekTo(last) && fread(magic, 1, sizeof magic, m_stream.File()) == sizeof magic &&
            memcmp(magic, kExtensionMagic, sizeof magic) == 0)
            Extension(last, at);
        else
            at = last;
    }
    const long rest = bodyEnd - at;
    // This test also keeps the read below within its buffer of kCheckBlockMax bytes.
    if (rest < static_cast<long>(kCheckBlockMin) || rest > static_cast<long>(kCheckBlockMax)) {
        if (claimed != 0)
            throw Damage{at, "the last body ends " + std::to_string(rest - static_cast<long>(claimed)) +
                                 " bytes before the check block"};
        throw Damage{at, std::to_string(rest) + " bytes follow the last body the record announces"};
    }
    unsigned char bytes[kCheckBlockMax];
    CheckBlock block;
    m_stream.SeekTo(at);
    if (fread(bytes, 1, static_cast<size_t>(rest), m_stream.File()) != static_cast<size_t>(rest) ||
        !ParseCheckBlock(bytes, static_cast<uint32_t>(rest), &block))
        throw Damage{at, "the " + std::to_string(rest) + " bytes behind the last body are not a check block" +
                             (claimed != 0 && claimed != rest ? " (it states " + std::to_string(claimed) + " bytes)" : "")};
    // The covered part runs from the package's first byte to the block, extension record included
    // and an installer's program excluded. It is compared before the CRC-32 because a wrong length
    // makes the sum meaningless, and the sum needs the whole package read.
    const uint64_t covered = static_cast<uint64_t>(at - packageStart);
    if (block.covered != covered)
        throw Damage{at, "the check block covers " + std::to_string(block.covered) + " bytes, the package has " +
                             std::to_string(covered)};
    uint32_t crc = 0;
    std::string error;
    if (!FileCheckCrc(path, static_cast<uint64_t>(packageStart), static_cast<uint64_t>(at), &crc, error))
        throw Damage{packageStart, error};
    if (crc != block.crc) {
        char text[128];
        snprintf(text, sizeof text, "the check block's CRC-32 0x%08X differs from the package's 0x%08X", block.crc, crc);
        throw Damage{at, text};
    }
    fprintf(m_out, "check block    @%ld, %u bytes: CRC-32 0x%08X over %llu bytes (matches)\n", at, block.length,
            block.crc, static_cast<unsigned long long>(covered));
}

// Whether the 4 bytes before end are "ONDX", the end of the check block
// that every package zapack writes carries.
bool CheckBlockEndsAt(FILE* stream, long end)
{
    char tail[4];
    // Requiring 8 bytes keeps the seek from going in front of the file. The stream's position is
    // changed, which both callers can accept, as they only report and return afterwards.
    return end >= 8 && fseek(stream, end - 4, SEEK_SET) == 0 && fread(tail, 1, 4, stream) == 4 &&
           memcmp(tail, "ONDX", 4) == 0;
}

}  // namespace

// Returns 0 only if the walk, the installer's loader and the installer's check all accept the
// file, and 1 otherwise. The listing goes to out and complaints to err, so a damaged package is
// still listed up to the damage.
int ListPackage(const std::string& path, FILE* out, FILE* err)
{
    // On some systems a directory can be opened and fails only when read, so it is turned away
    // first. If stat itself fails, fopen below meets the same path and supplies the reason.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        fprintf(err, "zapack: %s: not a file\n", path.c_str());
        return 1;
    }
    FILE* stream = fopen(path.c_str(), "rb");
    if (!stream) {
        fprintf(err, "zapack: %s: cannot open: %s\n", path.c_str(), strerror(errno));
        return 1;
    }
    char mz[2] = {0, 0};
    bool installer = fread(mz, 1, 2, stream) == 2 && mz[0] == 'M' && mz[1] == 'Z';
    CPackageStream located;
    located.Attach(stream);     // owns the stream from here
    if (!located.Locate()) {
        // A program with no package behind it is no damaged installer.
        if (installer && !CheckBlockEndsAt(stream, located.FileEnd() - 4)) {
            fprintf(err, "zapack: %s: not an installer: a Windows program with no package behind it\n", path.c_str());
            return 1;
        }
        fprintf(err, "zapack: %s: damaged at byte offset %ld: the trailer leaves no room for a package\n",
                path.c_str(), located.FileEnd() > 4 ? located.FileEnd() - 4 : 0L);
        return 1;
    }
    // Locate leaves the stream at the package's first byte, so the position is noted before
    // anything else moves it.
    long start = located.Tell();
    long fileEnd = located.FileEnd();
    long bodyEnd = located.DataEnd();
    SignedImage image;
    // A signature counts only if its table starts behind the package and the 4-byte trailer. The
    // search reads through the same stream, which is why the next line goes back to the package's
    // start for the walker.
    const bool isSigned = installer && FindSignedImage(stream, fileEnd, &image) && bodyEnd + 4 <= image.tableStart;
    fseek(stream, start, SEEK_SET);
    if (installer)
        fprintf(out, "%s: installer, package at byte %ld, %ld bytes in all\n", path.c_str(), start, fileEnd);
    else
        fprintf(out, "%s: package, %ld bytes\n", path.c_str(), fileEnd);
    if (isSigned)
        fprintf(out, "signature      certificate table @%ld, %ld bytes (not checked here)\n", image.tableStart,
                image.tableSize);

    Walker walker(located, out);
    {
        // The bodies are read as the extension record says; it lies behind
        // them, so the installer's own check finds it first.
        CProjectRecord first;
        // The file is opened again so that this check has its own position and leaves the walker's
        // stream at the record. If a step fails, nothing is set and the walk still runs, to say
        // where the damage is.
        first.m_stream.Attach(fopen(path.c_str(), "rb"));
        if (first.m_stream.Locate() && first.LoadProject() && VerifyPackage(first, nullptr, nullptr) &&
            first.m_stream.Extension().codec == kBodyCodecSolidLzma)
            walker.SetSolid(first.m_stream.Extension());
    }
    try {
        walker.Record();
        walker.Bodies(bodyEnd);
        walker.Block(path, start, bodyEnd);
    } catch (const Damage& d) {
        // The listing so far is pushed out before the message is written, so that the two appear
        // in order when both go to one place.
        fflush(out);
        // Nothing of a record from its first text on, and no check block at
        // the end: a file of another kind, not a damaged package.
        if (d.offset <= start + 4 && !CheckBlockEndsAt(stream, bodyEnd)) {
            // The leading value takes the bytes from start to start + 3, so the first text begins
            // at start + 4. Damage up to there means that not even one text could be read.
            fprintf(err, "zapack: %s: not %s (%s)\n", path.c_str(),
                    installer ? "an installer: a Windows program with no package behind it"
                              : "a package or an installer: no project record at its start",
                    d.what.c_str());
            return 1;
        }
        fprintf(err, "zapack: %s: damaged at byte offset %ld: %s\n", path.c_str(), d.offset, d.what.c_str());
        return 1;
    }

    // The installer's own loader must agree.
    CProjectRecord record;
    // A third opening, again with its own position. The loader must also stop exactly where the
    // walker's stream has its first body; if the two disagreed on where the record ends, the
    // listing would not show what the installer reads.
    record.m_stream.Attach(fopen(path.c_str(), "rb"));
    if (!record.m_stream.Locate() || !record.LoadProject() || record.m_stream.Tell() != walker.FirstBody()) {
        fprintf(err, "zapack: %s: damaged at byte offset %ld: the installer's record loader refuses the record\n",
                path.c_str(), start);
        return 1;
    }
    // And so must the installer's own check.
    PackageCheckReport report;
    // The check works on the record just loaded, so it has to follow LoadProject. This time a
    // report is passed, which supplies the offset and the reason for the message.
    if (!VerifyPackage(record, nullptr, &report)) {
        fprintf(err, "zapack: %s: damaged at byte offset %ld: the installer's check refuses the package: %s\n",
                path.c_str(), report.damageAt, report.why ? report.why : "");
        return 1;
    }
    fprintf(out, "end            byte %ld%s; package sound\n", bodyEnd,
            !installer ? "" : isSigned ? ", then the 4-byte trailer and the signature" : ", then the 4-byte trailer");
    return 0;
}

}  // namespace zapack
