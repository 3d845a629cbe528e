// CRollback: the rollback journal of one installation run. Every change the
// run makes is noted before it is made: the files and directories it makes,
// the existing files it moves aside or gives their backup names, the staged
// files it moves into place, the Uninstall key as it was. The notes go to a
// small text file, written through as they are added (so a kill leaves them)
// and flushed to the disk before the first change to anything that was there.
// A run that cannot finish undoes them newest first; a run that has finished
// notes its commit, deletes what it moved aside and then the journal. A
// journal found at start-up is an interrupted run: Recover finishes what was
// committed and rolls back what was not. Without an open file the notes are
// kept in memory only (a single row written outside a run).
#pragma once

#include "framework/StringArray.h"
#include "platform/Platform.h"

class CRollback
{
public:
    CRollback();
    ~CRollback();
    CRollback(const CRollback&) = delete;
    CRollback& operator=(const CRollback&) = delete;

    // Entry kinds, the first character of each line.
    enum Kind : char
    {
        kMadeFile = 'F',    // a: a file the run made (undo: delete it)
        kMadeDir = 'D',     // a: a directory the run made (undo: remove it)
        kTemp = 'T',        // a: a file of the run's own that goes either way (a staged file, a
                            // name made free); undone only while every later undo went
        kAside = 'A',       // a moved to b (undo: b back to a; on commit b is deleted, a directory
                            // with the files in it)
        kBackup = 'M',      // a moved to its backup name b, kept (undo: b back to a)
        kPlaced = 'P',      // a staged file a moved to its target b (undo: b back to a)
        kMadeKey = 'N',     // b: a key the run made below root a (undo: delete it)
        kKey = 'K',         // b: a key that was there below root a; its values follow
        kText = 'S',        // a value of the key before: name a, text b
        kNumber = 'W',      // a value of the key before: name a, decimal number b
        kNoValue = 'V',     // a value the key did not have: name a
        kVoid = 'X',        // entries a to b (indexes) were undone already
        kCommitted = 'C'
    };

    // Creates the journal at path; 0 when it cannot be made.
    int Open(const char* path);
    int IsOpen() const { return m_file != nullptr; }
    // Adds an entry, written through to the file; 0 when it could not be.
    int Note(Kind kind, const char* a, const char* b = "");
    // Notes the key's state: whether it is there and, for each of names
    // (count of them), its value before.
    int NoteKey(PlatRoot root, const char* key, const char* const* names, int count);
    // Writes the journal to the disk; 0 when it could not be.
    int Flush();
    int GetCount() const { return m_entries.GetSize(); }
    const CString& Entry(int index) const { return m_entries[index]; }
    // Undoes the entries first to last, newest first, and notes that they
    // are undone.
    void UndoRange(int first, int last);
    // The run has committed: what it moved aside is deleted, then the
    // journal. 0 when the commit could not be noted (nothing is deleted then).
    // A file moved aside that another process still holds is deleted at the
    // next restart of the system instead; AtRestart counts them.
    int Finish();
    int AtRestart() const { return m_atRestart; }
    // The run cannot finish: every entry undone, newest first; then the
    // journal is deleted (it stays when an undo step failed, for Recover).
    void RollBack();
    // A journal left at path by an interrupted run: finished when it was
    // committed, else rolled back. 0 when there was none, 1 when it was
    // rolled back, 2 when it was finished.
    static int Recover(const char* path);

private:
    // Undoes entries last down to first (inclusive); 1 when every step went.
    int Undo(int first, int last);
    void Close();
    // Entries first to last become void.
    void MarkVoid(int first, int last);

    CStringArray m_entries;
    CString m_path;
    FILE* m_file;
    int m_atRestart;
};
