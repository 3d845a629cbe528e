// A package taken apart into the fields of its project record and its
// bodies, so that a test can change one field or one body and put the
// package together again, with the stored checksum made right (or not).
// Test code: reads packages as the package builder writes them.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace hostile {

struct Field
{
    std::string name;           // "product", "file[1].path", "checksum", ...
    bool isString = false;
    uint32_t value = 0;         // an int field
    std::string text;           // a string field's text
    bool lengthSet = false;     // store `length` in place of text.size()
    uint32_t length = 0;
};

struct Body
{
    std::string name;           // "readme", "FIRST.TXT", "uninstaller"
    bool compressed = false;    // 8-byte header (length, date, time), else 4
    bool lengthSet = false;     // store `length` in place of content.size()
    uint32_t length = 0;
    uint16_t date = 0;
    uint16_t time = 0;
    std::string content;        // the stored bytes (a zlib stream when compressed)
};

// A place in the put-together package where it can be cut.
struct Boundary
{
    std::string label;          // "before product", "inside KEEP.DAT", ...
    size_t offset;
    bool inRecord;              // a cut here leaves the record incomplete
};

class PackageImage
{
public:
    // Reads a bare package as written by the builder. Returns false (and a
    // reason) when the bytes do not hold a whole record and its bodies.
    bool Parse(const std::string& bytes, std::string* error);

    // The record, its checksum made right unless keepChecksum, the bodies,
    // and (when checkBlock) a check block made afresh over all of them.
    std::string Bytes(bool keepChecksum = false) const;
    std::string RecordBytes(bool keepChecksum = false) const;
    // The running checksum of the record's fields as they stand now.
    uint32_t RunningChecksum() const;

    // Every field start, for strings also the start of the text and of its
    // zero byte, the record's end, and inside each body: within its header,
    // at its content, in the middle and before its last byte.
    std::vector<Boundary> Boundaries() const;

    // Index of the field of that name; -1 when there is none.
    int FieldIndex(const std::string& name) const;
    Field& F(const std::string& name);
    // Index of the body of that name; -1 when there is none.
    int BodyIndex(const std::string& name) const;
    Body& B(const std::string& name);
    // Offset of the body's first header byte in Bytes().
    size_t BodyOffset(const std::string& name) const;
    // Offset behind the last body in Bytes(): where the extension record
    // begins, or else the check block.
    size_t LastBodyEnd() const;
    // Offset of the check block in Bytes(): behind the extension record.
    size_t BlockOffset() const;

    std::vector<Field> fields;   // in stored order; the last is "checksum"
    std::vector<Body> bodies;    // in stored order
    std::string extension;       // the extension record's bytes behind the bodies, as they stand
    bool checkBlock = false;     // a check block follows the bodies (and the extension record)
    uint32_t blockPadding = 0;   // its zero bytes (0 to 7)
};

// The check block for package bytes (the standard CRC-32 over all of them).
std::string CheckBlockFor(const std::string& package, uint32_t padding = 0);

// CRC-32 with the standard table, no inversion, started from crc.
uint32_t Crc32(const std::string& bytes, uint32_t crc);

}  // namespace hostile
