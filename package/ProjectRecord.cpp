// Locating the package and reading its project record.
#include "package/ProjectRecord.h"

#include <stdlib.h>
#include <string.h>

#include "framework/TextCodec.h"
#include "package/Macro.h"
#include "package/FileRow.h"
#include "package/TextIndex.h"
#include "platform/Platform.h"

namespace {

const int kWorkSize = CProjectRecord::kBufferSize;

const char kObjectIdPrefix[] = "OBJECTID=";
const int kObjectIdPrefixLength = sizeof kObjectIdPrefix - 1;
static_assert(kWorkSize - kObjectIdPrefixLength == CProjectRecord::kIdentifierSize, "identifier room");

// Reads and drops count strings.
void SkipStrings(CPackageStream& reader, char* buffer, int count)
{
    for (int i = 0; i < count; ++i)
        reader.String(buffer, kWorkSize);
}

}  // namespace

CProjectRecord::CProjectRecord()
    : m_textEncoding(kTextCp1252), m_showReadme(0), m_showLicense(0), m_installUninstaller(0), m_askPassword(0), m_passwordCheck(0)
{
}

CProjectRecord::~CProjectRecord()
{
}

int CProjectRecord::OpenToFirstBody(const char* exePath, CString* readme, CString* licence)
{
    const int opened = exePath != nullptr ? m_stream.Open(exePath) : m_stream.Locate();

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
    m_machineProgramFilesDir = directory;
    directory[0] = 0;
    PlatGetUserProgramFilesDir(directory, kRowBufferSize);
    m_userProgramFilesDir = directory;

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
    char* body = m_stream.NextTextBody(text != nullptr);
    if (text != nullptr)
        *text = body;   // a text that could not be had is empty
    free(body);
}

int CProjectRecord::ReplaceMacro(char* text, int size, const char* mainDir) const
{
    MacroValues values;
    values.mainDir = mainDir;
    values.programDir = m_programFilesDir;
    values.windowsDir = m_windowsDir;
    values.systemDir = m_systemDir;
    values.userProgramDir = m_userProgramFilesDir;
    return ExpandMacros(text, size, values);
}

namespace {

// One text of the record (or a body) into the run's encoding; see DecodeTexts.
int DecodeText(CString& text, int encoding, int utf8Run, int body)
{
    if (encoding == kTextCp1252)
        return WidenCp1252(text);
    if (!IsUtf8Text(text))
        return body;
    if (utf8Run)
        return 1;
    // No code page takes more bytes for a character than UTF-8 does.
    const int size = text.GetLength() + 1;
    char* narrow = static_cast<char*>(malloc(static_cast<size_t>(size)));
    const int n = narrow != nullptr ? PlatUtf8ToAnsi(text, narrow, size) : -1;
    if (n >= 0)
        text = narrow;
    free(narrow);
    return n >= 0 ? 1 : -1;
}

}  // namespace

int CProjectRecord::DecodeTexts(int encoding, CString* readme, CString* licence)
{
    m_textEncoding = encoding;
    const int utf8Run = PlatRunsUtf8();
    if (encoding == kTextCp1252 && !utf8Run)
        return 1;
    CString* texts[] = {&m_product, &m_version, &m_company, &m_copyright, &m_storedDestDir,
                        &m_runEntryLate, &m_runEntryEarly, readme, licence};
    const int bodies = 2;   // the last two
    int result = 1;
    const int count = static_cast<int>(sizeof texts / sizeof texts[0]);
    for (int i = 0; i < count; ++i) {
        const int r = texts[i] != nullptr ? DecodeText(*texts[i], encoding, utf8Run, i >= count - bodies) : 1;
        result = r < result ? r : result;
    }
    CStringArray* lists[] = {&m_files, &m_objectClasses, &m_objectTitles, &m_objectIds,
                             &m_objectLocations, &m_objectWorkDirs, &m_objectPaths};
    for (CStringArray* list : lists) {
        for (int i = 0; i < list->GetSize(); ++i) {
            const int r = DecodeText(list->ElementAt(i), encoding, utf8Run, 0);
            result = r < result ? r : result;
        }
    }
    // The directories are the system's, already in the run's encoding: only
    // the stored text is converted, then expanded as LoadProject does.
    const int size = m_storedDestDir.GetLength() + kWorkSize;
    char* dest = static_cast<char*>(malloc(static_cast<size_t>(size)));
    if (dest == nullptr)
        return 0;
    strcpy(dest, m_storedDestDir);
    ReplaceMacro(dest, size, "");
    m_destDir = dest;
    free(dest);
    return result;
}

void CProjectRecord::UseUserProgramFiles(int user)
{
    m_programFilesDir = user ? m_userProgramFilesDir : m_machineProgramFilesDir;
    char buffer[kWorkSize];
    const size_t length = m_storedDestDir.GetLength();
    if (length + 1 > sizeof buffer)
        return;
    memcpy(buffer, static_cast<const char*>(m_storedDestDir), length + 1);
    if (ReplaceMacro(buffer, kWorkSize, ""))
        m_destDir = buffer;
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
    // Without a package the record reads as damaged from its first field.
    CPackageStream& reader = m_stream;
    reader.BeginRecord();
    char buffer[kWorkSize];

    reader.Int();                                   // leading value
    m_product = reader.String(buffer, kWorkSize);
    m_version = reader.String(buffer, kWorkSize);
    m_company = reader.String(buffer, kWorkSize);
    m_copyright = reader.String(buffer, kWorkSize);
    m_showReadme = reader.Int();
    SkipStrings(reader, buffer, 1);                         // readme source
    m_showLicense = reader.Int();
    SkipStrings(reader, buffer, 1);                         // licence source

    // %MAINDIR% in the stored destination stands for the empty text.
    m_storedDestDir = reader.String(buffer, kWorkSize);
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
            SkipStrings(reader, buffer, 3);
        } else if (kind == 3) {
            SkipStrings(reader, buffer, 8);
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
                SkipStrings(reader, buffer, 1);             // program type
                m_objectPaths.Add(reader.String(buffer, kWorkSize));
                m_objectIds.Add(reader.String(buffer, kWorkSize));
                m_objectWorkDirs.Add(reader.String(buffer, kWorkSize));
                SkipStrings(reader, buffer, 2);
            }
        }
    }

    m_installUninstaller = reader.Int();
    m_askPassword = reader.Int();
    m_passwordCheck = static_cast<uint32_t>(reader.Int());

    SkipStrings(reader, buffer, 4);                         // reserved texts
    count = reader.Count();                         // reserved list
    for (int32_t i = 0; i < count && !reader.Damaged(); ++i)
        SkipStrings(reader, buffer, 1);
    SkipStrings(reader, buffer, 2);

    m_runEntryLate = reader.String(buffer, kWorkSize);
    m_runEntryEarly = reader.String(buffer, kWorkSize);
    reader.Int();                                   // reserved value

    uint32_t stored;
    if (reader.EndRecord(&stored))
        return 1;

    // A refused record leaves no half-filled lists behind.
    RemoveAllRows();
    return 0;
}
