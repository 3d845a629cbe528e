// What the product wrote to the files whose later changes are the user's:
// the SHA-256 of every configuration file, backup-mode file and file kept
// on removal that an installation wrote, in "install.cfh" beside the log.
// The plain log stays as it always was; this file says which of its files a
// user may have changed since, and the SHA-256 of the file's own bytes is
// kept in the Uninstall key (kConfigHashValueName) as the log's is, so a
// file someone else wrote is refused as a changed log is.
//
// One line per file: 64 lower-case hex digits, a space, the kind (a
// ConfigKind letter), a space and the path, each line ended by LF as the
// log's are.
#pragma once

#include "engine/InstallScope.h"
#include "engine/LogSeal.h"
#include "framework/String.h"
#include "framework/StringArray.h"
#include "package/TextIndex.h"

extern const char kConfigHashFileName[];    // "install.cfh"
extern const char kConfigHashValueName[];   // "ConfigFilesSHA256"

// What the product wrote the file as.
enum ConfigKind : char
{
    kConfigFile = 'c',      // mode "config": removed only while unchanged
    kBackupFile = 'b',      // backup mode: backed up on a reinstall once changed
    kKeptFile = 'k'         // never removed; the product's all the same
};

// What an installation does with a configuration file.
enum class ConfigChoice : int
{
    Install,    // absent: written
    Replace,    // byte for byte what the product wrote last: replaced
    Keep        // changed by the user, or there before the first installation
                // (no recorded hash): kept, the new version beside it
};

// present: the file is there; recorded: the hash the product wrote it with
// (null: none); current: its hash now (null: could not be made, so it
// counts as changed).
ConfigChoice DecideConfigFile(int present, const char* recorded, const char* current);

// 1 when the file at path is there and its bytes are not those of hash
// (a file that cannot be hashed counts as changed); 0 when unchanged or gone.
int FileChangedSince(const char* path, const char* hash);

// The hash file's path beside the log at logPath, into path (size bytes).
int FormatConfigHashPath(const char* logPath, char* path, int size);

class CConfigHashes
{
public:
    CConfigHashes();
    CConfigHashes(const CConfigHashes&) = delete;
    CConfigHashes& operator=(const CConfigHashes&) = delete;

    int GetCount() const { return m_paths.GetSize(); }
    const char* GetPath(int i) const { return m_paths[i]; }
    char GetKind(int i) const { return m_entries[i][0]; }
    const char* GetHash(int i) const { return static_cast<const char*>(m_entries[i]) + 1; }
    // The entry of path (the name rule of package/SameName.h), -1 when none.
    int Find(const char* path);
    // The configuration file's entry of path, -1 when none: each entry is
    // compared (they are few), so the uninstaller needs no index.
    int FindConfigFile(const char* path) const;
    // Sets path's entry (hash: its first 64 characters are the digits); 0
    // when the path is too long for a line. Add appends one for a path that
    // has none.
    int Set(const char* path, char kind, const char* hash);
    int Add(const char* path, char kind, const char* hash);

    // Reads the hash file beside logPath and adds its entries (each path
    // has one line: a file read again adds them again, the first counts). sealKey:
    // the Uninstall key (below root) whose check value the file must match,
    // null for a log no key seals. Refused (0, nothing set): a file without
    // a check value, a check value without its file, or bytes that do not
    // match it; the file is checked whole before a line is read. Without
    // either there is nothing to read: 1.
    int Read(const char* logPath, PlatRoot root, const char* sealKey);
    // The file's bytes, in entry order.
    void Render(CString& text) const;

private:
    void Parse(const char* line);

    CStringArray m_paths;
    CStringArray m_entries;     // the kind letter and the hash, per path
    CTextIndex m_index;
};
