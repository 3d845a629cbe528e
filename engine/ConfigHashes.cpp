// The hashes of the files a user may change after the installation.
#include "engine/ConfigHashes.h"

#include <stdio.h>
#include <string.h>

#include "framework/Ascii.h"
#include "engine/InstallLog.h"
#include "framework/Limits.h"
#include "package/SameName.h"

// Keeps, in memory and as a text file beside the log, one hash and kind letter for each recorded
// file. Read checks the whole file against the value under the seal key before Parse passes its
// lines to Add; Render writes the same line form back. Paths and entries sit in two arrays joined
// by position, so both must grow together. The free functions compare a file's present hash with a
// recorded one.
const char kConfigHashFileName[] = "install.cfh";
const char kConfigHashValueName[] = "ConfigFilesSHA256";

namespace {

const int kHashDigits = kLogCheckSize - 1;

int IsHashText(const char* text, int length)
{
    // Upper-case digits are refused. The caller must know that length characters are there; Parse
    // tests the line's length first.
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return 0;
    }
    return 1;
}

}  // namespace

ConfigChoice DecideConfigFile(int present, const char* recorded, const char* current)
{
    if (!present)
        return ConfigChoice::Install;
    // A file with no hash was never written by the product (or not by an
    // installation that kept one): it is the user's.
    if (recorded && current && VekEqualNoCase(recorded, current))
        return ConfigChoice::Replace;
    return ConfigChoice::Keep;
}

int FileChangedSince(const char* path, const char* hash)
{
    if (!PlatFileExists(path))
        return 0;
    char current[kLogCheckSize];
    // A failed hash counts as a change, and the short circuit keeps current from being compared
    // unfilled.
    return !HashLogFile(path, current) || !VekEqualNoCase(current, hash);
}

int FormatConfigHashPath(const char* logPath, char* path, int size)
{
    size_t keep = 0;
    for (size_t i = 0; logPath[i] != 0; ++i) {
        if (logPath[i] == '\\' || logPath[i] == '/' || logPath[i] == ':')
            keep = i + 1;
    }
    // sizeof counts the terminating zero: for "C:\App\install.log" keep is 7, and 7 + 12 needs a
    // size of at least 19.
    if (keep + sizeof kConfigHashFileName > static_cast<size_t>(size))
        return 0;
    memcpy(path, logPath, keep);
    memcpy(path + keep, kConfigHashFileName, sizeof kConfigHashFileName);
    return 1;
}

// m_paths is declared before m_index, so it is already constructed when the index receives it.
CConfigHashes::CConfigHashes() : m_index(m_paths, CTextIndex::kSameName)
{
}

int CConfigHashes::Find(const char* path)
{
    return m_paths.GetSize() > 0 ? m_index.Find(path) : -1;
}

int CConfigHashes::FindConfigFile(const char* path) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (GetKind(i) == kConfigFile && IsSameName(m_paths[i], path))
            return i;
    }
    return -1;
}

namespace {

// An entry: the kind letter, then the hash's 64 digits.
void MakeEntry(char* entry, char kind, const char* hash)
{
    entry[0] = kind;
    memcpy(entry + 1, hash, kHashDigits);
    entry[kLogCheckSize] = 0;
}

}  // namespace

int CConfigHashes::Set(const char* path, char kind, const char* hash)
{
    const int i = Find(path);
    if (i < 0)
        return Add(path, kind, hash);
    char entry[kLogCheckSize + 1];
    MakeEntry(entry, kind, hash);
    // Kind and hash are both replaced, while the path keeps its first spelling and position.
    m_entries.SetElementAt(i, entry);
    return 1;
}

// Does not look for an existing entry, so a repeated path gets a second one; Set avoids that.
int CConfigHashes::Add(const char* path, char kind, const char* hash)
{
    if (strlen(path) >= static_cast<size_t>(kLogLineSize))
        return 0;
    char entry[kLogCheckSize + 1];
    MakeEntry(entry, kind, hash);
    PrepareToAdd(m_paths);
    m_paths.Add(path);
    PrepareToAdd(m_entries);
    m_entries.Add(entry);
    return 1;
}

void CConfigHashes::Parse(const char* line)
{
    const int length = static_cast<int>(strlen(line));
    // The shortest line is 68 characters: 64 digits, space, kind, space and one path character,
    // the path starting at index 67.
    if (length < kHashDigits + 4 || line[kHashDigits] != ' ' || line[kHashDigits + 2] != ' ' ||
        !IsHashText(line, kHashDigits))
        return;
    const char kind = line[kHashDigits + 1];
    if (kind != kConfigFile && kind != kBackupFile && kind != kKeptFile)
        return;
    Add(line + kHashDigits + 3, kind, line);
}

int CConfigHashes::Read(const char* logPath, PlatRoot root, const char* sealKey)
{
    char path[kSystemPathSize + sizeof kConfigHashFileName];
    char check[kLogLineSize];
    const int sealed = sealKey && PlatQueryStringValue(root, sealKey, kConfigHashValueName, check, sizeof check);
    if (!FormatConfigHashPath(logPath, path, sizeof path))
        return !sealed;
    FILE* file = PlatOpenFileDenyWrite(path);
    // A file that exists but cannot be opened is refused, even without a check value.
    if (!file)
        return !sealed && !PlatFileExists(path);
    // A log its key seals has its hashes sealed too, or none at all.
    int accepted = !sealKey;
    char hash[kLogCheckSize];
    // Hashing moves the read position, so the stream must go back to its start before the lines
    // are read.
    if (sealed && HashLogStream(file, hash) && fseek(file, 0, SEEK_SET) == 0)
        accepted = VekEqualNoCase(hash, check);
    CStringArray lines;
    if (accepted)
        ReadLogLinesFrom(file, lines);
    // A refused file leaves lines empty. A malformed line is dropped without making the call fail.
    for (int i = 0; i < lines.GetSize(); ++i)
        Parse(lines[i]);
    fclose(file);
    return accepted;
}

void CConfigHashes::Render(CString& text) const
{
    text.Empty();
    for (int i = 0; i < GetCount(); ++i) {
        text += GetHash(i);
        const char middle[] = {' ', GetKind(i), ' ', 0};
        text += middle;
        text += GetPath(i);
        text += "\n";
    }
}
