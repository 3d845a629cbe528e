// Writing packages: the project record with its running checksum, and the
// stored and compressed bodies. The builder and the tests share this code, so
// the package layout is written in one place only.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "package/Constants.h"

namespace zapack {

// Where package bytes go. Body lengths are known only once a body is written,
// so a sink must be able to patch a 4-byte value behind its current end.
class Sink
{
public:
    virtual ~Sink() = default;
    virtual bool Write(const void* data, size_t size) = 0;
    virtual bool PatchU32(uint64_t offset, uint32_t value) = 0;
    virtual uint64_t Tell() const = 0;
};

class MemorySink : public Sink
{
public:
    bool Write(const void* data, size_t size) override;
    bool PatchU32(uint64_t offset, uint32_t value) override;
    uint64_t Tell() const override { return bytes.size(); }

    std::string bytes;
};

// Writes to an open stream (owned by the caller) from its current position.
class FileSink : public Sink
{
public:
    explicit FileSink(FILE* stream);
    bool Write(const void* data, size_t size) override;
    bool PatchU32(uint64_t offset, uint32_t value) override;
    uint64_t Tell() const override { return m_position; }

private:
    FILE* m_stream;
    uint64_t m_start;
    uint64_t m_position;
};

void PutU32(std::string& out, uint32_t value);

// A file-list entry as stored: kind 1 is a file (a body follows later in the
// package, and a mode is stored), kind 0 a folder, anything else unknown.
struct FileEntry
{
    int32_t kind = 1;
    std::string path;
    int32_t mode = 0;       // stored only for kind 1
    bool shared = false;    // kRowFlagShared in the extension record's row flags
    bool config = false;    // kRowFlagConfig: mode "config", stored as backup
    bool keep = false;      // kRowFlagKeepOnRemoval: uninstall = false
};

// An object entry as stored: its kind, then the strings that kind carries.
// Parent references and identifiers are stored without "OBJECTID=".
struct ObjectEntry
{
    int32_t kind = 4;
    std::vector<std::string> strings;
};

// Manifest names of the overwrite modes 0 to 3.
extern const char* const kModeNames[4];

// Number of strings an object entry of this kind carries.
int ObjectStringCount(int32_t kind);

// Order of the strings of the two object kinds the installer uses.
enum FolderString { kFolderParent, kFolderTitle, kFolderId };
enum ProgramString { kProgramParent, kProgramTitle, kProgramType, kProgramPath,
                     kProgramArguments, kProgramWorkDir, kProgramExtra1, kProgramExtra2 };

// The project record, field by field in stored order. Texts are 8-bit
// (Windows-1252) already.
struct Record
{
    int32_t leadingValue = kRecordLeadingValue;
    std::string product, version, company, copyright;
    int32_t readmeFlag = 0;
    std::string readmeSource;
    int32_t licenceFlag = 0;
    std::string licenceSource;
    std::string destination;
    std::optional<int32_t> fileCount;       // stored instead of files.size() (must then be < 0 with no files)
    std::vector<FileEntry> files;
    std::optional<int32_t> objectCount;     // likewise for objects
    std::vector<ObjectEntry> objects;
    int32_t uninstallerFlag = 0;
    int32_t passwordFlag = 0;
    uint32_t passwordCheck = 0;
    std::string reservedTexts[4];
    std::optional<int32_t> reservedListCount;
    std::vector<std::string> reservedList;
    std::string reservedTextsAfter[2];
    std::string runLate, runEarly;
    int32_t reservedValue = 0;
    uint32_t checksumAdjust = 0;            // added to the stored checksum: a damaged record, for tests
};

// Folds fields into the running checksum as the installer's readers do: an
// int as its four stored bytes, a string as its text bytes only.
class RecordWriter
{
public:
    explicit RecordWriter(Sink& sink) : m_sink(sink) {}
    bool Int(int32_t value);
    bool String(const std::string& text);
    // Stores the running checksum plus adjust (not folded).
    bool Checksum(uint32_t adjust = 0);
    uint32_t RunningChecksum() const { return m_crc; }

private:
    Sink& m_sink;
    uint32_t m_crc = kRecordChecksumStart;
};

// Writes the whole record, ending with its checksum. Returns the running
// checksum over the fields (the value stored, before any adjustment), or
// nothing when the sink failed.
std::optional<uint32_t> WriteRecord(Sink& sink, const Record& record);

// The password check value the record stores for a password (8-bit text).
uint32_t PasswordCheck(const std::string& password);

// Called with the number of source bytes consumed so far by the current body.
using Progress = std::function<void(uint64_t sourceBytes)>;

// Largest body length the format can state.
const uint64_t kMaxBodyLength = 0xFFFFFFFFu;

// Reads a source in chunks for the body writers. Returns the number of bytes
// placed in buffer, 0 at the end, or -1 on a read error.
using ChunkReader = std::function<long(char* buffer, size_t size)>;
ChunkReader ReadFromStream(FILE* stream);
// Reads a copy of data (tests).
ChunkReader ReadFromString(std::string data);

// Stored body: 4-byte length, the content. `filter` (when given) turns each
// chunk into the bytes to store; it is called once more with an empty chunk
// and final = true at the end. On failure error says why.
using ChunkFilter = std::function<bool(const char* data, size_t size, bool final, std::string& out, std::string& error)>;
bool WriteStoredBody(Sink& sink, const ChunkReader& read, std::string& error,
                     const ChunkFilter& filter = nullptr, const Progress& progress = nullptr);

// Compressed body: 4-byte length of the zlib stream, DOS date, DOS time, the
// zlib stream (deflate at `level`), streamed in bounded memory.
bool WriteCompressedBody(Sink& sink, const ChunkReader& read, uint16_t dosDate, uint16_t dosTime,
                         int level, std::string& error, const Progress& progress = nullptr);

// The extension record behind the last body (package/PackageLayout.h has
// its layout): its header in front of the fields given, each field made by
// ExtensionFieldBytes.
std::string ExtensionRecordBytes(const std::string& fields);
std::string ExtensionFieldBytes(uint16_t kind, uint16_t flags, const std::string& value);
// The field of the file bodies' total size, inflated.
std::string TotalSizeFieldBytes(uint64_t bytes);
// The scope field: one byte, a PackageScope.
std::string ScopeFieldBytes(int scope);
// The row flags field: one byte per file row; empty when no row has a flag,
// so that such a package's bytes are those it had before row flags.
std::string RowFlagsFieldBytes(const std::vector<FileEntry>& files);
// The text-encoding field of a UTF-8 package; nothing for Windows-1252, which
// a package without the field is.
std::string TextEncodingFieldBytes(bool utf8);

// MS-DOS date and time of a broken-down time; years outside 1980..2107 are
// clamped to the nearest representable stamp.
void DosStamp(int year, int month, int day, int hour, int minute, int second, uint16_t* dosDate, uint16_t* dosTime);

}  // namespace zapack
