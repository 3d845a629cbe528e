// Fuzz target: the bytes are a package file (an "install.1", or an executable
// with the 4-byte trailer when they begin with "MZ"). The record is located
// and loaded as the stub does; a sound record must also be well formed.
#include <string.h>

#include "package/ProjectRecord.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// What LoadProject reads every string into: kRecordTextLimit characters and
// the zero byte.

void CheckText(const CString& text)
{
    FUZZ_CHECK(strlen(text) <= static_cast<size_t>(kRecordTextLimit));
}

void CheckRows(const CStringArray& rows)
{
    for (int i = 0; i < rows.GetSize(); ++i)
        CheckText(rows[i]);
}

void CheckSoundRecord(const CProjectRecord& record)
{
    CheckText(record.m_product);
    CheckText(record.m_version);
    CheckText(record.m_company);
    CheckText(record.m_copyright);
    CheckText(record.m_destDir);
    CheckText(record.m_runEntryLate);
    CheckText(record.m_runEntryEarly);

    // A file row: kind character, mode character, then the stored path.
    for (int i = 0; i < record.m_files.GetSize(); ++i) {
        const char* row = record.m_files[i];
        FUZZ_CHECK(strlen(row) >= 2);
        FUZZ_CHECK(row[0] == '0' || row[0] == '1' || row[0] == ' ');
        if (row[0] == '0')
            FUZZ_CHECK(row[1] == ' ' || (row[1] >= '0' && row[1] <= '3'));
        else
            FUZZ_CHECK(row[1] == ' ');
    }
    CheckRows(record.m_files);

    // The six object lists grow together, one row per folder or program.
    const int objects = record.m_objectClasses.GetSize();
    FUZZ_CHECK(record.m_objectTitles.GetSize() == objects);
    FUZZ_CHECK(record.m_objectIds.GetSize() == objects);
    FUZZ_CHECK(record.m_objectLocations.GetSize() == objects);
    FUZZ_CHECK(record.m_objectWorkDirs.GetSize() == objects);
    FUZZ_CHECK(record.m_objectPaths.GetSize() == objects);
    for (int i = 0; i < objects; ++i) {
        const char* cls = record.m_objectClasses[i];
        FUZZ_CHECK(strcmp(cls, "WPFolder") == 0 || strcmp(cls, "WPProgram") == 0);
        if (strcmp(cls, "WPFolder") == 0) {
            FUZZ_CHECK(strncmp(record.m_objectIds[i], "OBJECTID=", 9) == 0);
            FUZZ_CHECK(record.m_objectPaths[i].IsEmpty());
            FUZZ_CHECK(record.m_objectWorkDirs[i].IsEmpty());
        }
    }
    CheckRows(record.m_objectTitles);
    CheckRows(record.m_objectIds);
    CheckRows(record.m_objectLocations);
    CheckRows(record.m_objectWorkDirs);
    CheckRows(record.m_objectPaths);
}

void CheckEmptyLists(const CProjectRecord& record)
{
    FUZZ_CHECK(record.m_files.GetSize() == 0);
    FUZZ_CHECK(record.m_objectClasses.GetSize() == 0);
    FUZZ_CHECK(record.m_objectTitles.GetSize() == 0);
    FUZZ_CHECK(record.m_objectIds.GetSize() == 0);
    FUZZ_CHECK(record.m_objectLocations.GetSize() == 0);
    FUZZ_CHECK(record.m_objectWorkDirs.GetSize() == 0);
    FUZZ_CHECK(record.m_objectPaths.GetSize() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::InputStream input(data, size);
    CProjectRecord record;
    fuzz::AttachInput(record, input);
    FUZZ_CHECK(record.m_stream.FileEnd() == static_cast<long>(size));
    if (!record.m_stream.Locate())
        return 0;

    const int sound = record.LoadProject();
    const long position = ftell(record.m_stream.File());
    FUZZ_CHECK(position >= 0 && position <= record.m_stream.FileEnd());
    if (sound)
        CheckSoundRecord(record);
    else
        CheckEmptyLists(record);
    return 0;
}
