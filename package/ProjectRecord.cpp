// Locating the package and reading its project record.
#include "package/ProjectRecord.h"

#include <stdlib.h>
#include <string.h>

#include "package/Macro.h"
#include "package/Constants.h"
#include "package/FieldReader.h"
#include "package/FileRow.h"
#include "package/SignedImage.h"
#include "package/TextIndex.h"
#include "platform/Platform.h"

namespace {

const int kWorkSize = CProjectRecord::kBufferSize;

const char kObjectIdPrefix[] = "OBJECTID=";
const int kObjectIdPrefixLength = sizeof kObjectIdPrefix - 1;
static_assert(kWorkSize - kObjectIdPrefixLength == CProjectRecord::kIdentifierSize, "identifier room");

// The smallest record there is: eleven ints and fifteen empty strings (a
// length and a zero byte each), with no file, object or reserved-list entry.
const long kSmallestRecord = 11 * 4 + 15 * 5;

// Reads the fields of one record in order, folding them into the running
// checksum, and remembers whether any of them was damaged. After damage
// nothing more is read: ints are 0 and strings empty, and the record is refused.
class CRecordReader
{
public:
    CRecordReader(FILE* stream, long end) : m_stream(stream), m_end(end), m_crc(kRecordChecksumStart), m_damaged(0) {}

    int32_t Int()
    {
        int32_t value = 0;
        if (!m_damaged)
            m_crc = ReadInt(m_stream, &value, m_crc, &m_damaged);
        return value;
    }

    // Reads a string into buffer, which has room for size bytes.
    char* String(char* buffer, int size)
    {
        buffer[0] = 0;
        if (!m_damaged)
            m_crc = ReadString(m_stream, buffer, size, m_crc, &m_damaged);
        return buffer;
    }

    // Reads and drops count strings.
    void Skip(char* buffer, int count)
    {
        for (int i = 0; i < count; ++i)
            String(buffer, kWorkSize);
    }

    // Reads a count and bounds it: every entry takes at least four bytes, so
    // a count that cannot fit in the rest of the file is damage. A negative
    // count reads no entries.
    int32_t Count()
    {
        int32_t count = Int();
        if (count <= 0)
            return 0;
        long at = ftell(m_stream);
        if (at < 0 || at > m_end || count > (m_end - at) / 4) {
            m_damaged = 1;
            return 0;
        }
        return count;
    }

    // The stored checksum is read without folding it.
    int Sound()
    {
        int32_t stored = 0;
        if (!m_damaged)
            ReadInt(m_stream, &stored, 0, &m_damaged);
        return !m_damaged && static_cast<uint32_t>(stored) == m_crc;
    }

    int Damaged() const { return m_damaged; }

private:
    FILE* m_stream;
    long m_end;
    uint32_t m_crc;
    int m_damaged;
};

}  // namespace

CProjectRecord::CProjectRecord()
    : m_showReadme(0), m_showLicense(0), m_installUninstaller(0), m_askPassword(0), m_passwordCheck(0),
      m_package(0), m_packageEnd(0), m_packageStart(0), m_dataEnd(0), m_firstBody(0)
{
}

CProjectRecord::~CProjectRecord()
{
    if (m_package)
        fclose(m_package);
}

namespace {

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

int CProjectRecord::OpenPackage(const char* exePath)
{
    // A signed installer installs only the package its signature covers: an
    // install.1 beside it (in a downloads folder, say) could be anyone's.
    FILE* stream = exePath && IsSignedProgram(exePath) ? nullptr : PlatOpenFile("install.1", "rb");
    if (!stream && exePath)
        stream = PlatOpenFile(exePath, "rb");
    if (!stream)
        return 0;
    setvbuf(stream, nullptr, _IOFBF, kStreamBufferSize);
    AttachPackage(stream);
    return LocatePackage();
}

void CProjectRecord::AttachPackage(FILE* stream)
{
    if (m_package && m_package != stream)
        fclose(m_package);
    m_package = stream;
    m_packageEnd = 0;
    if (!stream)
        return;
    long at = ftell(stream);
    if (fseek(stream, 0, SEEK_END) == 0)
        m_packageEnd = ftell(stream);
    if (m_packageEnd < 0)
        m_packageEnd = 0;
    fseek(stream, at < 0 ? 0 : at, SEEK_SET);
    m_packageStart = at < 0 ? 0 : at;
    m_dataEnd = m_packageEnd;
}

namespace {

uint32_t TrailerValue(const unsigned char* b)
{
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

// A signed installer: the trailer lies before the certificate table and up
// to seven zero bytes of padding. The padding's length is not stored, and a
// trailer may end in zero bytes itself, so each length is tried from 0 up;
// a shorter guess reads the trailer shifted, which points far below the
// package (into the program itself), and is passed over. Returns the
// trailer's end, or -1.
long SignedTrailerEnd(FILE* stream, long fileLength, long smallestRecord)
{
    SignedImage image;
    if (!FindSignedImage(stream, fileLength, &image))
        return -1;
    unsigned char bytes[4 + 7];
    const long from = image.tableStart - static_cast<long>(sizeof bytes);
    if (from < 0 || fseek(stream, from, SEEK_SET) != 0 || fread(bytes, 1, sizeof bytes, stream) != sizeof bytes)
        return -1;
    for (int padding = 0; padding <= 7; ++padding) {
        if (padding > 0 && bytes[sizeof bytes - padding] != 0)
            break;
        const long end = image.tableStart - padding;
        const uint32_t offset = TrailerValue(bytes + sizeof bytes - padding - 4);
        if (offset >= static_cast<unsigned long>(image.imageEnd) && end - 4 - smallestRecord >= 0 &&
            offset <= static_cast<unsigned long>(end - 4 - smallestRecord))
            return end;
    }
    return -1;
}

}  // namespace

int CProjectRecord::LocatePackage()
{
    if (!m_package || fseek(m_package, 0, SEEK_END) != 0)
        return 0;
    m_packageEnd = ftell(m_package);
    if (m_packageEnd < 0 || fseek(m_package, 0, SEEK_SET) != 0) {
        m_packageEnd = 0;
        return 0;
    }

    long start = 0;
    m_packageStart = 0;
    m_dataEnd = m_packageEnd;
    unsigned char mz[2];
    if (fread(mz, 1, 2, m_package) == 2 && mz[0] == 'M' && mz[1] == 'Z') {
        // An executable: the last four bytes (of a signed one: those before
        // its certificate table) give the package start, and a whole record
        // must fit between it and the trailer.
        long trailerEnd = SignedTrailerEnd(m_package, m_packageEnd, kSmallestRecord);
        if (trailerEnd < 0)
            trailerEnd = m_packageEnd;
        long last = trailerEnd - 4 - kSmallestRecord;
        unsigned char trailer[4];
        if (last < 0 || fseek(m_package, trailerEnd - 4, SEEK_SET) != 0 || fread(trailer, 1, 4, m_package) != 4)
            return 0;
        uint32_t offset = TrailerValue(trailer);
        if (offset > static_cast<unsigned long>(last))
            return 0;
        start = static_cast<long>(offset);
        m_dataEnd = trailerEnd - 4;
    }
    m_packageStart = start;
    return fseek(m_package, start, SEEK_SET) == 0;
}

int CProjectRecord::OpenToFirstBody(const char* exePath, CString* readme, CString* licence)
{
    const int opened = exePath != nullptr ? OpenPackage(exePath) : LocatePackage();

    // The destination's macros need the directories, so they come before the
    // record. A registry value that cannot be read leaves the buffer as the
    // system directory left it.
    char directory[kRowBufferSize] = "";
    PlatGetWindowsDirectory(directory, kRowLimit);
    m_windowsDir = directory;
    PlatGetSystemDirectory(directory, kRowLimit);
    m_systemDir = directory;
    PlatGetProgramFilesDir(directory, kRowBufferSize);
    m_programFilesDir = directory;

    if (!opened || !LoadProject())
        return 0;
    // The two text bodies follow the record in this order.
    if (m_showReadme == 1)
        TakeTextBody(readme);
    if (m_showLicense == 1)
        TakeTextBody(licence);
    return 1;
}

void CProjectRecord::TakeTextBody(CString* text)
{
    char* body = ReadTextBody(text != nullptr);
    if (text != nullptr)
        *text = body;   // a text that could not be had is empty
    free(body);
}

char* CProjectRecord::ReadTextBody(int keep)
{
    unsigned char header[4];
    if (!m_package || fread(header, 1, 4, m_package) != 4)
        return nullptr;
    uint32_t length = static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                      static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
    // A body cannot reach past the end of the package.
    const long start = ftell(m_package);
    const long rest = start >= 0 && m_packageEnd > start ? m_packageEnd - start : 0;
    if (length > static_cast<uint32_t>(rest))
        length = static_cast<uint32_t>(rest);
    char* text = keep ? static_cast<char*>(malloc(length + 1)) : nullptr;
    if (text != nullptr)
        text[fread(text, 1, length, m_package)] = 0;
    else
        fseek(m_package, start + static_cast<long>(length), SEEK_SET);   // later bodies follow it
    return text;
}

int CProjectRecord::ReplaceMacro(char* text, int size, const char* mainDir) const
{
    MacroValues values;
    values.mainDir = mainDir;
    values.programDir = m_programFilesDir;
    values.windowsDir = m_windowsDir;
    values.systemDir = m_systemDir;
    return ExpandMacros(text, size, values);
}

void CProjectRecord::RemoveAllRows()
{
    m_files.RemoveAll();
    m_objectClasses.RemoveAll();
    m_objectTitles.RemoveAll();
    m_objectIds.RemoveAll();
    m_objectLocations.RemoveAll();
    m_objectWorkDirs.RemoveAll();
    m_objectPaths.RemoveAll();
}

int CProjectRecord::LoadProject()
{
    RemoveAllRows();
    if (!m_package)
        return 0;

    CRecordReader reader(m_package, m_packageEnd);
    char buffer[kWorkSize];

    reader.Int();                                   // leading value
    m_product = reader.String(buffer, kWorkSize);
    m_version = reader.String(buffer, kWorkSize);
    m_company = reader.String(buffer, kWorkSize);
    m_copyright = reader.String(buffer, kWorkSize);
    m_showReadme = reader.Int();
    reader.Skip(buffer, 1);                         // readme source
    m_showLicense = reader.Int();
    reader.Skip(buffer, 1);                         // licence source

    // %MAINDIR% in the stored destination stands for the empty text.
    reader.String(buffer, kWorkSize);
    ReplaceMacro(buffer, kWorkSize, "");
    m_destDir = buffer;

    // File rows: kind character, mode character, the path as stored. Every
    // entry gives one row, so the list grows in eighths of the count rather
    // than four slots at a time (each growth copies every slot). The count is
    // bounded by the file, and a step is only taken when rows arrive.
    int32_t count = reader.Count();
    m_files.SetSize(m_files.GetSize(), count / 8 > 4 ? count / 8 : 4);
    for (int32_t i = 0; i < count && !reader.Damaged(); ++i) {
        buffer[0] = kRowUnknown;
        buffer[1] = kRowUnknown;
        int32_t kind = reader.Int();
        if (kind == kEntryKindFile)
            buffer[0] = kRowKindFile;
        else if (kind == kEntryKindFolder)
            buffer[0] = kRowKindFolder;
        reader.String(buffer + kRowPathStart, CProjectRecord::kRowPathSize);
        if (kind == kEntryKindFile) {
            int32_t mode = reader.Int();
            if (mode >= kEntryModeAlways && mode <= kEntryModeBackup)
                buffer[1] = static_cast<char>(kRowModeAlways + mode);
        }
        m_files.Add(buffer);
    }

    // Program objects: folders (kind 4) and programs (kind 5) add one row to
    // each of the six lists; kinds 2 and 3 are read and dropped. The count
    // includes entries that add no row (an unknown kind takes four bytes), so
    // it does not size the lists: they grow by their own length instead.
    count = reader.Count();
    CStringArray* objectLists[] = {&m_objectClasses, &m_objectTitles, &m_objectIds,
                                   &m_objectLocations, &m_objectWorkDirs, &m_objectPaths};
    CTextIndex idIndex(m_objectIds);
    for (int32_t i = 0; i < count && !reader.Damaged(); ++i) {
        int32_t kind = reader.Int();
        if (kind == 2) {
            reader.Skip(buffer, 3);
        } else if (kind == 3) {
            reader.Skip(buffer, 8);
        } else if (kind == 4 || kind == 5) {
            for (CStringArray* list : objectLists)
                PrepareToAdd(*list);
            memcpy(buffer, kObjectIdPrefix, kObjectIdPrefixLength);
            reader.String(buffer + kObjectIdPrefixLength, CProjectRecord::kIdentifierSize);
            // The parent: the first earlier row of m_objectIds equal to the
            // reference, ASCII case ignored (program rows, which hold
            // argument strings, included).
            const int parent = idIndex.Find(buffer);
            if (parent >= 0)
                m_objectLocations.Add(m_objectTitles[parent]);
            else
                m_objectLocations.Add(buffer);
            m_objectTitles.Add(reader.String(buffer, kWorkSize));
            if (kind == 4) {
                m_objectClasses.Add("WPFolder");
                memcpy(buffer, kObjectIdPrefix, kObjectIdPrefixLength);
                reader.String(buffer + kObjectIdPrefixLength, CProjectRecord::kIdentifierSize);
                m_objectIds.Add(buffer);
                m_objectWorkDirs.Add("");
                m_objectPaths.Add("");
            } else {
                m_objectClasses.Add("WPProgram");
                reader.Skip(buffer, 1);             // program type
                m_objectPaths.Add(reader.String(buffer, kWorkSize));
                m_objectIds.Add(reader.String(buffer, kWorkSize));
                m_objectWorkDirs.Add(reader.String(buffer, kWorkSize));
                reader.Skip(buffer, 2);
            }
        }
    }

    m_installUninstaller = reader.Int();
    m_askPassword = reader.Int();
    m_passwordCheck = static_cast<uint32_t>(reader.Int());

    reader.Skip(buffer, 4);                         // reserved texts
    count = reader.Count();                         // reserved list
    for (int32_t i = 0; i < count && !reader.Damaged(); ++i)
        reader.Skip(buffer, 1);
    reader.Skip(buffer, 2);

    m_runEntryLate = reader.String(buffer, kWorkSize);
    m_runEntryEarly = reader.String(buffer, kWorkSize);
    reader.Int();                                   // reserved value

    if (reader.Sound()) {
        m_firstBody = ftell(m_package);
        return 1;
    }

    // A refused record leaves no half-filled lists behind.
    RemoveAllRows();
    return 0;
}
