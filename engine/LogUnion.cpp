// Union of a new install log with the earlier installation's.
#include "engine/LogUnion.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "engine/InstallLog.h"
#include "framework/Limits.h"
#include "package/Macro.h"
#include "package/SameName.h"
#include "package/TextIndex.h"

namespace {

// Directory keys: a full path's name key (package/SameName.h), a
// Programs-folder path's behind '>' (which no full path begins with). An
// operand is shorter than a log line, and its key no longer than it.
const int kKeySize = kLogLineSize + 2;

int MakeKey(const char* path, int programsFolder, char* key)
{
    int n = 0;
    if (programsFolder)
        key[n++] = '>';
    if (strlen(path) + 1 > static_cast<size_t>(kKeySize - n)) {
        key[0] = 0;
        return 0;
    }
    MakeNameKey(path, key + n);
    return static_cast<int>(strlen(key));
}

// The directory key of a CreateFolder line; 0 for any other line.
int FolderKey(const char* line, char* key)
{
    const char* operand;
    if (ClassifyLogLine(line, &operand) != LogLine::CreateFolder || operand[0] == 0)
        return 0;
    return MakeKey(operand, !IsFullLogPath(operand), key) > 0;
}

// The key of what an earlier line names, whose directories must outlive it;
// 0 for a line that names nothing on disk.
int ThingKey(const char* line, char* key)
{
    const char* operand;
    switch (ClassifyLogLine(line, &operand)) {
    case LogLine::CopyFile:
    case LogLine::CreateFolder:
        return MakeKey(operand, !IsFullLogPath(operand), key) > 0;
    case LogLine::CreateObject:
        return MakeKey(operand, 1, key) > 0;
    case LogLine::Rename: {
        char earlierPath[kLogLineSize], backupPath[kLogLineSize];
        if (!SplitRenameLine(line, earlierPath, backupPath, kLogLineSize))
            return 0;
        return MakeKey(earlierPath, !IsFullLogPath(earlierPath), key) > 0;
    }
    default:
        return 0;
    }
}

int Depth(const char* key)
{
    int depth = 0;
    for (const char* p = key; *p != 0; ++p)
        depth += *p == '\\';
    return depth;
}

}  // namespace

int SameDirectoryText(const char* a, const char* b)
{
    return IsSameName(a, b);
}

int MergeLogLines(CInstallJournal& journal, const CStringArray& earlier)
{
    // File order: the new lines newest first, then the earlier ones kept.
    const CStringArray& lines = journal.GetLines();
    const int fresh = lines.GetSize();
    CStringArray file;
    file.SetSize(0, fresh + earlier.GetSize() > 32 ? (fresh + earlier.GetSize()) / 2 : 16);
    for (int i = fresh - 1; i >= 0; --i)
        file.Add(lines[i]);
    CStringArray written;
    written = file;
    CTextIndex writtenIndex(written, CTextIndex::kSameName);
    const LogLineFormat& application = kLogLineFormats[static_cast<int>(LogLine::Application)];
    for (int i = 0; i < earlier.GetSize(); ++i) {
        const char* line = earlier[i];
        if (line[0] == 0 || StartsWithNoCase(line, application.keyword) || writtenIndex.Find(line) >= 0)
            continue;
        file.Add(line);
    }
    const int kept = file.GetSize() - fresh;
    if (kept == 0)
        return 0;

    // Every directory line, by its key.
    CStringArray folderKeys;
    int* folderLines = static_cast<int*>(malloc(sizeof(int) * static_cast<size_t>(file.GetSize())));
    // 0 for a line that stays; for a directory that moves, its depth + 1.
    uint16_t* moved = static_cast<uint16_t*>(calloc(static_cast<size_t>(file.GetSize()), sizeof(uint16_t)));
    char key[kKeySize];
    if (folderLines != nullptr && moved != nullptr) {
        for (int i = 0; i < file.GetSize(); ++i) {
            if (!FolderKey(file[i], key))
                continue;
            folderLines[folderKeys.GetSize()] = i;
            PrepareToAdd(folderKeys);
            folderKeys.Add(key);
        }
        // A directory above anything an earlier line names must go after it.
        CTextIndex folderIndex(folderKeys);
        for (int i = fresh; i < file.GetSize() && folderKeys.GetSize() > 0; ++i) {
            const int length = ThingKey(file[i], key);
            for (int end = length > 0 ? static_cast<int>(strlen(key)) - 1 : 0; end > 0; --end) {
                if (key[end] != '\\')
                    continue;
                key[end] = 0;
                const int folder = folderIndex.Find(key);
                key[end] = '\\';
                if (folder >= 0)
                    moved[folderLines[folder]] = static_cast<uint16_t>(Depth(folderKeys[folder]) + 1);
            }
        }
    }

    // Back into the order of adding: the moved directories, shallowest
    // first (they end the file deepest first), then the rest reversed.
    journal.RemoveAll();
    if (moved != nullptr && folderLines != nullptr) {
        int deepest = 0;
        for (int i = 0; i < file.GetSize(); ++i) {
            if (moved[i] > deepest)
                deepest = moved[i];
        }
        for (int depth = 1; depth <= deepest; ++depth) {
            for (int i = file.GetSize() - 1; i >= 0; --i) {
                if (moved[i] == depth)
                    journal.AddRead(file[i]);
            }
        }
    }
    for (int i = file.GetSize() - 1; i >= 0; --i) {
        if (moved == nullptr || !moved[i])
            journal.AddRead(file[i]);
    }
    free(folderLines);
    free(moved);
    return kept;
}
