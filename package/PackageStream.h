// The open package, read forward: the record's fields, the text bodies, the
// file bodies and the uninstaller's, in the order the layout has them
// (package/PackageLayout.h), and the extension record behind them. The
// installer, the package check and zapack's lister all read through one of
// these, so the layout is read in this one place.
#pragma once

#include <stdio.h>
#include <stdint.h>

#include "package/PackageLayout.h"

// One body's header, as NextFileBody and NextStoredBody read it.
struct PackageBody
{
    long end;           // behind its bytes; the package's end when they do not fit
    uint32_t length;    // as stated; 0 when no header could be read
    uint16_t date;      // a file body's MS-DOS date and time; 0 for a stored body
    uint16_t time;
};

// What the extension record holds, once ReadExtension has accepted it.
struct PackageExtension
{
    int found;
    int hasTotalSize;
    uint64_t totalSize;     // the bytes of every file body, inflated
    int hasScope;
    int scope;              // a PackageScope, when hasScope
    long rowFlagsAt;        // where the row flags' bytes lie in the file
    uint32_t rowFlagsLength;    // 0: no row has flags
    int textEncoding;       // kTextCp1252 or kTextUtf8
    int codec;                  // kBodyCodecZlib or kBodyCodecSolidLzma (either way of storing it)
    int continued;              // solid LZMA: the blocks share one dictionary
    uint8_t lzmaProps[kLzmaPropsSize];  // solid LZMA: within the bounds of package/PackageLayout.h
    uint32_t dictionarySize;
    uint32_t blockSize;
};

// One field of the extension record.
struct ExtensionField
{
    uint16_t kind;
    uint16_t flags;
    uint32_t length;
    uint64_t number;        // the value of a field that holds one number (the total size, the scope)
};

// Told of each field of an extension record as it is read (zapack's lister).
class CExtensionFields
{
public:
    virtual ~CExtensionFields() {}
    virtual void Field(const ExtensionField& field) = 0;
};

class CPackageStream
{
public:
    CPackageStream();
    ~CPackageStream();   // closes the file

// The package file
    // Opens "install.1" in the current directory, else exePath, and locates
    // the package in it; a signed exePath (a certificate table in its image)
    // is opened in any case, since a signed installer uses only the package
    // its signature covers. Returns 1 when a package stream is open and the
    // trailer (if any) points inside the file, else 0.
    int Open(const char* exePath);
    // Takes an already opened stream (tests, fuzzing, zapack) and owns it.
    // The stream stays where it stands, which counts as the package's start;
    // the package ends with the file.
    void Attach(FILE* file);
    // Positions the stream at the package start: offset 0, or, in a file that
    // begins with "MZ", the offset its 4-byte trailer gives (in a signed
    // installer the trailer lies before the certificate table and its
    // padding). Returns 0 when a trailer leaves no room for a record between
    // its offset and the trailer itself.
    int Locate();
    void Close();
    // Lets the package end at end, before the file does (tests).
    void LimitTo(long end);

    FILE* File() const { return m_file; }
    long FileEnd() const { return m_fileEnd; }      // the file's length
    long Start() const { return m_start; }          // where the record begins
    long DataEnd() const { return m_dataEnd; }      // where the package ends: at the trailer, or the file's end
    long FirstBody() const { return m_firstBody; }  // behind the record, once it was read whole
    long Tell() const;
    // Moves the read position forward to position, never back.
    void SeekForward(long position);
    // Moves the read position anywhere (the check, the lister); the file
    // must be open.
    int SeekTo(long position);

// The record's fields, each folded into the running checksum. After the
// first damage (a short read, a string or count that does not fit) nothing
// more is read: ints are 0 and strings empty.
    void BeginRecord();
    int32_t Int();
    // Reads a string into buffer, which has room for size bytes.
    char* String(char* buffer, int size);
    // Reads a count and bounds it: every entry takes at least four bytes, so a
    // count that cannot fit in the rest of the file is damage. A negative
    // count reads no entries.
    int32_t Count();
    // Reads the stored checksum (not folded) into *stored. Returns 1 when the
    // record was read whole and the checksum matches; FirstBody is then set.
    int EndRecord(uint32_t* stored);
    int Damaged() const { return m_damaged; }
    uint32_t RecordCrc() const { return m_crc; }

// Bodies, from the read position on; none reaches past DataEnd.
    // Reads the next stored body as a zero-terminated text in a malloc'd
    // buffer that the caller frees; its length is cut at the package end.
    // Null when no length could be read, when the text is not wanted (keep 0)
    // or its buffer cannot be had: the stream stands behind the body all the
    // same, where the next body begins.
    char* NextTextBody(int keep);
    // Read a body's header; the stream then stands on its bytes. Return 1 when
    // header and bytes lie within the package; 0 when the bytes do not (the
    // header is read), -1 when not even the header could be read.
    int NextBody(int kind, PackageBody* body);      // kBodyStored or kBodyFile
    int NextStoredBody(PackageBody* body) { return NextBody(kBodyStored, body); }
    int NextFileBody(PackageBody* body) { return NextBody(kBodyFile, body); }
    // Moves past the next body of that kind (as far as the package goes).
    void SkipBody(int kind);

// The extension record
    // Reads the record that must fill [at, end) exactly, field by field, and
    // tells fields (when given) of each sound field. Returns 1 when it is
    // sound: its magic, a length that is end - at, every field within it,
    // known fields of their length, and no field this reader does not know
    // that is marked required; Extension() then holds what it says. Returns 0
    // when the bytes at `at` do not begin with the magic (no extension record
    // at all), -1 when the record is damaged (fields has then been told of
    // every sound field before the damaged one).
    int ReadExtension(long at, long end, CExtensionFields* fields = nullptr);
    const PackageExtension& Extension() const { return m_extension; }
    // The row flags the extension record gives, one byte for each of the
    // first `count` file rows (0 for a row past the field's end). The
    // stream's position is the same afterwards. Returns 0 when they cannot
    // be read.
    int ReadRowFlags(unsigned char* flags, int count);

private:
    int ReadBytes(void* into, long size);
    // Takes a body codec field's value; 0 when this installer cannot decode it.
    int TakeBodyCodec(const uint8_t* value);

    FILE* m_file;           // owned, "rb"
    long m_fileEnd;
    long m_start;
    long m_dataEnd;
    long m_firstBody;

    uint32_t m_crc;
    int m_damaged;

    PackageExtension m_extension;
};
