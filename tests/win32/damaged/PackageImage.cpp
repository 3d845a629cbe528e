/*
 * Turns a package's bytes into lists of named fields and bodies and back again, so a change to one
 * element can be written out with the rest intact. Parse drives a Reader through the stored order;
 * the counts, flags and row kinds it reads decide which fields and bodies come next. Bytes replays
 * the lists in the same order and computes the checksum and check block from their current
 * contents. The offset methods walk the same lists, adding up the same sizes, so a change to the
 * stored layout has to be made in Parse, in the writers and in these walks alike.
 */
#include "PackageImage.h"

#include "package/CheckBlock.h"
#include "package/Constants.h"
#include "package/PackageLayout.h"

#include <stdio.h>
#include <stdlib.h>

namespace hostile {

namespace {

uint32_t Load32(const std::string& b, size_t at)
{
    return LoadLittleEndian32(reinterpret_cast<const uint8_t*>(b.data() + at));
}

uint16_t Load16(const std::string& b, size_t at)
{
    return LoadLittleEndian16(reinterpret_cast<const uint8_t*>(b.data() + at));
}

// Lowest byte first, the order Load32 reads: 0x12345678 is stored as 78 56 34 12.
void Put32(std::string* out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put16(std::string* out, uint16_t v)
{
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8));
}

// Reads fields in stored order and remembers them.
class Reader
{
public:
    Reader(const std::string& bytes, std::vector<Field>* fields) : m_bytes(bytes), m_fields(fields) {}

    bool Int(const std::string& name, int32_t* value = nullptr)
    {
        // Testing m_ok here is what keeps a failed reader from picking up again at a stale
        // position.
        if (!m_ok || m_at + 4 > m_bytes.size())
            return Fail("the record ends in " + name);
        Field f;
        f.name = name;
        f.value = Load32(m_bytes, m_at);
        m_at += 4;
        if (value)
            *value = static_cast<int32_t>(f.value);
        m_fields->push_back(f);
        return true;
    }
    bool String(const std::string& name)
    {
        if (!m_ok || m_at + 4 > m_bytes.size())
            return Fail("the record ends in " + name);
        const uint32_t n = Load32(m_bytes, m_at);
        // The length is compared with what is left before it enters a sum, so a huge value can't
        // wrap the addition where size_t has 32 bits. The subtraction can't go below zero, as the
        // test above found the four length bytes present. The last operand reads the closing zero
        // byte only once it is known to lie inside the buffer.
        if (n > m_bytes.size() - m_at - 4 || m_at + 4 + n + 1 > m_bytes.size() || m_bytes[m_at + 4 + n] != 0)
            return Fail("bad string " + name);
        Field f;
        f.name = name;
        f.isString = true;
        f.text = m_bytes.substr(m_at + 4, n);
        m_at += 4 + n + 1;
        m_fields->push_back(f);
        return true;
    }
    bool Body(const std::string& name, bool compressed, std::vector<hostile::Body>* bodies)
    {
        // A compressed body has length, date and time in front (4 + 2 + 2 bytes), any other just
        // the length.
        const size_t header = compressed ? 8 : 4;
        if (!m_ok || m_at + header > m_bytes.size())
            return Fail("the package ends in the header of " + name);
        hostile::Body b;
        b.name = name;
        b.compressed = compressed;
        const uint32_t n = Load32(m_bytes, m_at);
        if (compressed) {
            b.date = Load16(m_bytes, m_at + 4);
            b.time = Load16(m_bytes, m_at + 6);
        }
        if (n > m_bytes.size() - m_at - header)
            return Fail("body " + name + " runs past the end");
        b.content = m_bytes.substr(m_at + header, n);
        m_at += header + n;
        bodies->push_back(b);
        return true;
    }
    bool Fail(const std::string& why)
    {
        // Keeps the first reason, since what follows it is merely a consequence.
        if (m_ok)
            m_error = why;
        m_ok = false;
        return false;
    }
    bool Ok() const { return m_ok; }
    size_t At() const { return m_at; }
    const std::string& Error() const { return m_error; }

private:
    const std::string& m_bytes;
    std::vector<Field>* m_fields;
    size_t m_at = 0;
    bool m_ok = true;
    std::string m_error;
};

std::string Indexed(const char* list, int i, const char* part)
{
    // snprintf cuts a longer name to 63 characters and a zero byte. An example that fits: "file",
    // 1 and "path" give "file[1].path".
    char buf[64];
    snprintf(buf, sizeof buf, "%s[%d].%s", list, i, part);
    return buf;
}

// The part of a file row's path behind "%MAINDIR%\".
std::string BodyNameOf(const std::string& path)
{
    const std::string mainDir = "%MAINDIR%\\";
    // "%MAINDIR%\FIRST.TXT" gives "FIRST.TXT"; a path without that prefix, compared with case, is
    // kept whole as the body's name.
    return path.compare(0, mainDir.size(), mainDir) == 0 ? path.substr(mainDir.size()) : path;
}

}  // namespace

// Bit by bit with the reflected polynomial. Start value and final inversion are left to the
// caller, so one result can be passed in as the start of the next piece. The usual CRC-32 starts
// from 0xFFFFFFFF and inverts the result: "123456789" then gives 0xCBF43926.
uint32_t Crc32(const std::string& bytes, uint32_t crc)
{
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
    }
    return crc;
}

bool PackageImage::Parse(const std::string& bytes, std::string* error)
{
    fields.clear();
    bodies.clear();
    Reader r(bytes, &fields);
    int32_t readme = 0, licence = 0, files = 0, objects = 0, uninstaller = 0, reserved = 0;
    r.Int("leading value");
    for (const char* s : {"product", "version", "company", "copyright"})
        r.String(s);
    r.Int("readme flag", &readme);
    r.String("readme source");
    r.Int("licence flag", &licence);
    r.String("licence source");
    r.String("destination");
    r.Int("file count", &files);
    std::vector<std::string> fileBodies;
    // A zero or negative count gives no rows, and one too large stops at the first row that can't
    // be read.
    for (int i = 0; i < files && r.Ok(); ++i) {
        int32_t kind = 0;
        r.Int(Indexed("file", i, "kind"), &kind);
        r.String(Indexed("file", i, "path"));
        if (kind == 1) {
            r.Int(Indexed("file", i, "mode"));
            // Mode was pushed last, so the path is the second field from the end. That holds only
            // if both reads succeeded, hence the test.
            if (r.Ok())
                fileBodies.push_back(BodyNameOf(fields[fields.size() - 2].text));
        }
    }
    r.Int("object count", &objects);
    for (int i = 0; i < objects && r.Ok(); ++i) {
        int32_t kind = 0;
        r.Int(Indexed("object", i, "kind"), &kind);
        static const char* const folder[] = {"parent", "title", "id"};
        static const char* const program[] = {"parent", "title", "type", "path", "arguments", "workdir",
                                              "extra1", "extra2"};
        // The kind alone fixes how many strings follow: three for 2 and 4, eight for 3 and 5, none
        // otherwise. Kinds 2 and 3 name all their strings "object[i].text", so a lookup by name
        // finds just the first of them.
        const int strings = kind == 2 || kind == 4 ? 3 : kind == 3 || kind == 5 ? 8 : 0;
        for (int s = 0; s < strings; ++s)
            r.String(Indexed("object", i, kind == 4 ? folder[s] : kind == 5 ? program[s] : "text"));
    }
    r.Int("uninstaller flag", &uninstaller);
    r.Int("password flag");
    r.Int("password check");
    for (int i = 0; i < 4; ++i)
        r.String(Indexed("reserved", i, "text"));
    r.Int("reserved list count", &reserved);
    for (int i = 0; i < reserved && r.Ok(); ++i)
        r.String(Indexed("reserved list", i, "text"));
    r.String("reserved[4].text");
    r.String("reserved[5].text");
    r.String("run late");
    r.String("run early");
    r.Int("reserved value");
    r.Int("checksum");

    // Ok() has to come first: only after a complete read is the last field the checksum.
    if (r.Ok() && RunningChecksum() != fields.back().value)
        r.Fail("the stored checksum does not match");
    if (readme == 1)
        r.Body("readme", false, &bodies);
    if (licence == 1)
        r.Body("licence", false, &bodies);
    // Bodies carry no names of their own; they are matched to the file rows purely by order.
    for (const std::string& name : fileBodies)
        r.Body(name, true, &bodies);
    if (uninstaller == 1)
        r.Body("uninstaller", false, &bodies);
    checkBlock = false;
    blockPadding = 0;
    extension.clear();
    if (r.Ok() && r.At() != bytes.size()) {
        // The block's end names its length; an extension record lies between
        // the last body and the block.
        uint32_t claimed = bytes.size() - r.At() >= 8
                               ? CheckBlockLengthFromTail(reinterpret_cast<const uint8_t*>(bytes.data() + bytes.size() - 8))
                               : 0;
        // Bytes beyond the claimed block length belong to the extension. With 60 bytes left and a
        // claim of 24, the extension is the first 36. Without a usable claim the extension stays
        // empty and everything left is judged as the block.
        const size_t blockAt = claimed != 0 && bytes.size() - r.At() > claimed ? bytes.size() - claimed : r.At();
        extension = bytes.substr(r.At(), blockAt - r.At());
        const size_t rest = bytes.size() - blockAt;
        CheckBlock block;
        if (rest > kCheckBlockMax ||
            !ParseCheckBlock(reinterpret_cast<const uint8_t*>(bytes.data() + blockAt), static_cast<uint32_t>(rest), &block))
            r.Fail("bytes after the last body");
        else if (!extension.empty() && extension.compare(0, sizeof kExtensionMagic, kExtensionMagic, sizeof kExtensionMagic) != 0)
            r.Fail("bytes after the last body that are no extension record");
        else if (block.covered != blockAt || block.crc != (Crc32(bytes.substr(0, blockAt), 0xFFFFFFFFu) ^ 0xFFFFFFFFu))
            r.Fail("the check block does not match");
        checkBlock = true;
        blockPadding = static_cast<uint32_t>(rest) - kCheckBlockMin;
    }
    if (!r.Ok() && error)
        *error = r.Error();
    return r.Ok();
}

// Strings count with their text alone, without length or zero byte, so an overridden length leaves
// the sum unchanged. The last field is left out because it holds the sum itself.
uint32_t PackageImage::RunningChecksum() const
{
    uint32_t crc = kRecordChecksumStart;
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.isString) {
            crc = Crc32(f.text, crc);
        } else {
            std::string b;
            Put32(&b, f.value);
            crc = Crc32(b, crc);
        }
    }
    return crc;
}

std::string PackageImage::RecordBytes(bool keepChecksum) const
{
    std::string out;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        if (f.isString) {
            // Only the stored number changes with an override; the text and its zero byte are
            // still written in full, so later offsets stay put.
            Put32(&out, f.lengthSet ? f.length : static_cast<uint32_t>(f.text.size()));
            out += f.text;
            out.push_back(0);
        } else if (i + 1 == fields.size() && !keepChecksum) {
            Put32(&out, RunningChecksum());
        } else {
            Put32(&out, f.value);
        }
    }
    return out;
}

std::string PackageImage::Bytes(bool keepChecksum) const
{
    std::string out = RecordBytes(keepChecksum);
    for (const Body& b : bodies) {
        Put32(&out, b.lengthSet ? b.length : static_cast<uint32_t>(b.content.size()));
        if (b.compressed) {
            Put16(&out, b.date);
            Put16(&out, b.time);
        }
        out += b.content;
    }
    out += extension;
    // Has to come last: the block is computed over everything already in out, changed bytes and
    // extension included.
    if (checkBlock)
        out += CheckBlockFor(out, blockPadding);
    return out;
}

std::string CheckBlockFor(const std::string& package, uint32_t padding)
{
    uint8_t block[kCheckBlockMax];
    const uint32_t length = MakeCheckBlock(Crc32(package, 0xFFFFFFFFu) ^ 0xFFFFFFFFu, package.size(), padding, block);
    return std::string(reinterpret_cast<const char*>(block), length);
}

// Counts the bytes really written, not overridden lengths. Whether the checksum is kept makes no
// difference, as it takes four bytes either way.
size_t PackageImage::LastBodyEnd() const
{
    size_t at = RecordBytes().size();
    for (const Body& b : bodies)
        at += (b.compressed ? 8 : 4) + b.content.size();
    return at;
}

size_t PackageImage::BlockOffset() const
{
    return LastBodyEnd() + extension.size();
}

std::vector<Boundary> PackageImage::Boundaries() const
{
    std::vector<Boundary> cuts;
    // One cut per offset, and the first label wins. For an empty string "length only" and "no zero
    // byte" fall on the same offset, so the second is dropped.
    auto add = [&cuts](const std::string& label, size_t offset, bool inRecord) {
        for (const Boundary& c : cuts) {
            if (c.offset == offset)
                return;
        }
        cuts.push_back(Boundary{label, offset, inRecord});
    };
    size_t at = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        add("before " + f.name, at, true);
        if (f.isString) {
            add(f.name + ": length only", at + 4, true);
            add(f.name + ": no zero byte", at + 4 + f.text.size(), true);
            at += 4 + f.text.size() + 1;
        } else {
            if (i == 0 || i + 1 == fields.size())
                add("inside " + f.name, at + 2, true);
            at += 4;
        }
    }
    add("after the record", at, false);
    for (const Body& b : bodies) {
        const size_t header = b.compressed ? 8 : 4;
        const size_t n = b.content.size();
        add(b.name + ": inside its length", at + 2, false);
        if (b.compressed)
            add(b.name + ": inside its date and time", at + 6, false);
        add(b.name + ": header only", at + header, false);
        // With two bytes the middle is also the place before the last byte, and with one byte it
        // is the end of the header, so a separate cut starts at three.
        if (n > 2)
            add(b.name + ": half of it", at + header + n / 2, false);
        if (n > 0)
            add(b.name + ": last byte missing", at + header + n - 1, false);
        at += header + n;
    }
    if (!extension.empty()) {
        add("the extension record and the check block taken away whole", at, false);
        add("extension record: inside its header", at + 8, false);
        at += extension.size();
    }
    if (checkBlock) {
        add(extension.empty() ? "the check block taken away whole" : "the check block taken away, the extension record left",
            at, false);
        add("check block: half of it", at + kCheckBlockMin / 2, false);
        add("check block: last byte missing", at + kCheckBlockMin + blockPadding - 1, false);
    }
    return cuts;
}

int PackageImage::FieldIndex(const std::string& name) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

// A misspelt name ends the test program at once instead of letting a case run on an unchanged
// package. The reference is valid only until fields is resized or parsed anew.
Field& PackageImage::F(const std::string& name)
{
    const int i = FieldIndex(name);
    if (i < 0) {
        fprintf(stderr, "no field %s\n", name.c_str());
        abort();
    }
    return fields[static_cast<size_t>(i)];
}

int PackageImage::BodyIndex(const std::string& name) const
{
    for (size_t i = 0; i < bodies.size(); ++i) {
        if (bodies[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

Body& PackageImage::B(const std::string& name)
{
    const int i = BodyIndex(name);
    if (i < 0) {
        fprintf(stderr, "no body %s\n", name.c_str());
        abort();
    }
    return bodies[static_cast<size_t>(i)];
}

// For an unknown name this returns the end of the last body, not an error; BodyIndex tells the two
// apart.
size_t PackageImage::BodyOffset(const std::string& name) const
{
    size_t at = RecordBytes().size();
    for (const Body& b : bodies) {
        if (b.name == name)
            return at;
        at += (b.compressed ? 8 : 4) + b.content.size();
    }
    return at;
}

}  // namespace hostile
