// The rollback journal: entries as text lines "<kind><a>|<b>".
#include "engine/Rollback.h"

#include <stdlib.h>
#include <string.h>

#include "framework/Format.h"

namespace {

// Note refuses an entry longer than this and Recover reads lines into a buffer of this size, so a
// piece that Split cuts from an entry fits a buffer of kEntrySize bytes.
const int kEntrySize = 2 * kLogLineSize + 8;

int Exists(const char* path)
{
    return PlatFileExists(path) || PlatIsDirectory(path);
}

PlatRoot RootOf(const char* a)
{
    return a[0] == '1' ? PlatRoot::User : PlatRoot::Machine;
}

// The entry's two texts: a into a buffer of kEntrySize bytes, b within line.
const char* Split(const char* line, char* a)
{
    // Only the first bar separates, so b may hold bars itself. A void entry, the bare "X", has
    // none and gives two empty texts.
    const char* bar = strchr(line + 1, '|');
    const size_t n = bar ? static_cast<size_t>(bar - line - 1) : strlen(line + 1);
    memcpy(a, line + 1, n);
    a[n] = 0;
    return bar ? bar + 1 : "";
}

}  // namespace

CRollback::CRollback() : m_file(nullptr), m_atRestart(0)
{
}

CRollback::~CRollback()
{
    // Only the file is closed: nothing is undone and the journal stays on the disk, where Recover
    // can still find it.
    Close();
}

void CRollback::Close()
{
    if (m_file)
        fclose(m_file);
    m_file = nullptr;
}

int CRollback::Open(const char* path)
{
    m_entries.RemoveAll();
    m_atRestart = 0;
    m_path = path;
    m_file = PlatOpenFile(path, "wb");
    return m_file != nullptr;
}

int CRollback::Note(Kind kind, const char* a, const char* b)
{
    char line[kEntrySize];
    if (VekFormat(line, sizeof line, "%c%s|%s", kind, a, b) < 0)
        return 0;
    PrepareToAdd(m_entries);
    m_entries.Add(line);
    // The entry is already in memory when the write fails, so a caller that gets 0 can still roll
    // it back. fflush hands the line to the system, which outlasts a kill of the process; getting
    // it onto the disk is Flush's work.
    return !m_file || (fputs(line, m_file) >= 0 && fputc('\n', m_file) != EOF && fflush(m_file) == 0);
}

int CRollback::NoteKey(PlatRoot root, const char* key, const char* const* names, int count)
{
    const char* rootText = root == PlatRoot::User ? "1" : "0";
    PlatKey open = PlatOpenKey(root, key);
    PlatCloseKey(open);
    if (!open)
        return Note(kMadeKey, rootText, key);
    int noted = Note(kKey, rootText, key);
    // The values must stand directly behind their kKey entry, because Undo finds them by reading
    // on from it.
    for (int i = 0; i < count; ++i) {
        char text[kSystemPathSize];
        uint32_t number;
        if (PlatQueryStringValue(root, key, names[i], text, sizeof text)) {
            noted &= Note(kText, names[i], text);
        } else if (PlatQueryDwordValue(root, key, names[i], &number)) {
            VekFormat(text, sizeof text, "%u", number);
            noted &= Note(kNumber, names[i], text);
        } else {
            noted &= Note(kNoValue, names[i]);
        }
    }
    return noted;
}

int CRollback::Flush()
{
    return !m_file || PlatFlushFile(m_file);
}

int CRollback::Undo(int first, int last)
{
    int undone = 1;
    char a[kEntrySize];
    // Newest first frees names in time: for T s, A t|x, P s|t, the file at t goes back to s, then
    // x returns to t, and s is deleted last. A failed step clears undone but does not stop the
    // walk.
    for (int i = last; i >= first; --i) {
        const char* line = m_entries[i];
        const char* b = Split(line, a);
        switch (line[0]) {
        case kMadeFile:
            // A change is noted before it is made, so the file may never have come to be; a
            // missing one counts as undone.
            if (PlatFileExists(a))
                undone &= PlatDeleteFile(a);
            break;
        case kTemp:
            if (undone && PlatFileExists(a))
                undone &= PlatDeleteFile(a);
            break;
        case kMadeDir: {
            // One that holds something else stays; an empty one that stays
            // is left for the next try.
            char name[kPlatPathSize];
            if (!PlatRemoveDirectory(a) && PlatIsDirectory(a) && !PlatDirectoryEntry(a, 0, name, sizeof name))
                undone = 0;
            break;
        }
        case kAside:
            if (Exists(b))
                undone &= PlatIsDirectory(b) ? PlatMoveFile(b, a) : PlatReplaceFile(b, a);
            break;
        case kBackup:
        case kPlaced:
            // Only a move that happened is undone: then a is gone and b there.
            if (Exists(b) && !Exists(a))
                undone &= PlatMoveFile(b, a);
            break;
        case kMadeKey:
            if (PlatKey key = PlatOpenKey(RootOf(a), b)) {
                PlatCloseKey(key);
                undone &= PlatDeleteKey(RootOf(a), b);
            }
            break;
        case kKey: {
            PlatKey key = PlatCreateKey(RootOf(a), b);
            undone &= key != nullptr;
            char name[kEntrySize];
            // The backward walk has already passed these values without acting. With K at 4, S at
            // 5 and W at 6, it skips 6 and 5, then at 4 restores 5 and 6 reading forward.
            for (int j = i + 1; key && j <= last && strchr("SWV", m_entries[j][0]); ++j) {
                const char* value = Split(m_entries[j], name);
                if (m_entries[j][0] == kText)
                    undone &= PlatSetStringValue(key, name, value);
                else if (m_entries[j][0] == kNumber)
                    undone &= PlatSetDwordValue(key, name, static_cast<uint32_t>(strtoul(value, nullptr, 10)));
                else
                    PlatDeleteValue(key, name);
            }
            PlatCloseKey(key);
            break;
        }
        default:
            break;
        }
    }
    return undone;
}

void CRollback::MarkVoid(int first, int last)
{
    // Entries are overwritten, not removed, so that the indexes in void notes still fit the
    // entries after them.
    for (int i = first; i <= last && i < GetCount(); ++i)
        m_entries.SetElementAt(i, "X");
}

void CRollback::UndoRange(int first, int last)
{
    // Entries that could not all be undone stay for the rollback or the
    // next start.
    if (last < first || !Undo(first, last))
        return;
    MarkVoid(first, last);
    char from[16], to[16];
    VekFormat(from, sizeof from, "%d", first);
    VekFormat(to, sizeof to, "%d", last);
    // For entries 3 to 5 the file gets "X3|5". A kill before this line makes Recover undo them
    // once more.
    Note(kVoid, from, to);
}

int CRollback::Finish()
{
    // The commit must be on the disk before anything is deleted; otherwise a kill could make
    // Recover roll back to files that are already gone.
    if (m_file && (!Note(kCommitted, "") || !Flush()))
        return 0;
    char a[kEntrySize];
    int cleared = 1;
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[i][0] == kTemp && (Split(m_entries[i], a), PlatFileExists(a)))
            PlatDeleteFile(a);
        if (m_entries[i][0] != kAside)
            continue;
        const char* b = Split(m_entries[i], a);
        // A directory moved aside holds the earlier installation's files
        // alone (no directory): they go first.
        char name[kPlatPathSize], path[kEntrySize];
        for (int e = 0; PlatIsDirectory(b) && PlatDirectoryEntry(b, e, name, sizeof name); ++e) {
            // A deletion moves the later entries down one, so the same index is read again; a file
            // that will not go is stepped over, which lets the loop end.
            if (VekFormat(path, sizeof path, "%s\\%s", b, name) >= 0 && PlatDeleteFile(path))
                --e;
        }
        if (PlatIsDirectory(b))
            PlatRemoveDirectory(b);
        else if (PlatFileExists(b) && PlatFileInUse(b) == kFileFree)
            PlatDeleteFile(b);
        // Held still (a running program's image): deleted now it would stay
        // until its holder ends, or not go at all; it goes at the restart.
        else if (PlatFileExists(b) && PlatDeleteAtRestart(b)) {
            ++m_atRestart;
            // The file is still there but its deletion is scheduled, so it skips the check below
            // and does not keep the journal.
            continue;
        }
        cleared &= !Exists(b);
    }
    Close();
    // What could not be deleted yet is the next start's to finish.
    if (!m_path.IsEmpty() && cleared)
        PlatDeleteFile(m_path);
    m_path.Empty();
    m_entries.RemoveAll();
    // The result tells that the commit stands, even when leftovers keep the journal for Recover.
    return 1;
}

void CRollback::RollBack()
{
    const int undone = GetCount() == 0 || Undo(0, GetCount() - 1);
    Close();
    if (undone && !m_path.IsEmpty())
        PlatDeleteFile(m_path);
    m_entries.RemoveAll();
}

int CRollback::Recover(const char* path)
{
    FILE* file = PlatOpenFile(path, "rb");
    if (!file)
        return 0;
    // This object has no open file, so Finish and RollBack add no notes to the journal and only
    // delete it by its path.
    CRollback journal;
    journal.m_path = path;
    int committed = 0;
    char line[kEntrySize];
    while (fgets(line, sizeof line, file)) {
        line[strcspn(line, "\r\n")] = 0;
        if (line[0] == 0)
            continue;
        committed |= line[0] == kCommitted;
        PrepareToAdd(journal.m_entries);
        journal.m_entries.Add(line);
    }
    fclose(file);
    // Voids are applied once all lines are loaded and before any undo, so that a range undone
    // earlier is not undone over later changes. A bare "X" has an empty b and names no range.
    for (int i = 0; i < journal.GetCount(); ++i) {
        char a[kEntrySize];
        const char* b = Split(journal.m_entries[i], a);
        if (journal.m_entries[i][0] == kVoid && b[0] != 0)
            journal.MarkVoid(atoi(a), atoi(b));
    }
    if (committed)
        journal.Finish();
    else
        journal.RollBack();
    return committed ? 2 : 1;
}
