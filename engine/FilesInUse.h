// CFilesInUse: the existing files a commit will replace or delete, looked at
// before it begins, and what can be done about those another process holds
// so that they can be neither replaced nor renamed: the applications that
// hold them (the system's Restart Manager's answer, where it has one; else
// the file names are all there is) asked to close, gracefully, and started
// again after the commit. A file that is held but may be renamed is no
// obstacle: the commit renames it aside and its deletion waits for the
// restart (engine/Rollback.h).
#pragma once

#include "framework/String.h"
#include "framework/StringArray.h"

class CFilesInUse;

enum class InUseChoice : int
{
    Cancel,     // the run rolls back: nothing is changed
    Retry,      // look again (the user closed them)
    Close       // ask the Restart Manager to close the holders
};

// Who decides while files are held: the wizard's window; none for /S.
class CInUseQuestion
{
public:
    virtual ~CInUseQuestion() {}
    virtual InUseChoice Ask(const CFilesInUse& inUse) = 0;
};

class CFilesInUse
{
public:
    CFilesInUse();
    CFilesInUse(const CFilesInUse&) = delete;
    CFilesInUse& operator=(const CFilesInUse&) = delete;

    // A file the commit replaces or deletes.
    void Add(const char* path);
    // Looks at every file: those held in Held(), their holders in Holders().
    // Returns how many are held.
    int Find();
    int HeldCount() const { return m_held.GetSize(); }
    const char* Held(int index) const { return m_held[index]; }
    // The holding applications, one per line (CR LF behind each); empty
    // when the system cannot tell.
    const CString& Holders() const { return m_holders; }
    // 1 when the Restart Manager can close every holder.
    int Closable() const { return m_closable; }
    // Until nothing is held: question's answers, or without one (/S) a
    // single close when closeUnasked, else none. 0 when the run is to be
    // cancelled.
    int Settle(CInUseQuestion* question, int closeUnasked);
    // After the commit (or the rollback): the applications closed that
    // registered for it start again.
    void RestartClosed();

private:
    int CloseHolders();
    // The held files the Restart Manager is asked about, into asked; their count.
    int Asked(const char** asked) const;

    CStringArray m_paths;
    CStringArray m_held;
    CString m_holders;
    int m_closable;
    int m_closed;
};
