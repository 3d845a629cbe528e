// Files held open before the commit, and their holders.
#include "engine/FilesInUse.h"

#include "framework/Limits.h"
#include "platform/Platform.h"

namespace {

// The Restart Manager is asked about the first few; all are named.
const int kAskedAtMost = 16;
const int kHoldersSize = 1024;

}  // namespace

CFilesInUse::CFilesInUse() : m_closable(0), m_closed(0)
{
}

void CFilesInUse::Add(const char* path)
{
    PrepareToAdd(m_paths);
    m_paths.Add(path);
}

// With 20 files held, the first 16 go into asked and 16 is returned; the caller's array needs room
// for kAskedAtMost pointers.
int CFilesInUse::Asked(const char** asked) const
{
    int count = 0;
    for (int i = 0; i < m_held.GetSize() && count < kAskedAtMost; ++i)
        asked[count++] = m_held[i];
    return count;
}

int CFilesInUse::Find()
{
    // Starts afresh, so that each round of Settle sees only what is held now.
    m_held.RemoveAll();
    m_holders.Empty();
    for (int i = 0; i < m_paths.GetSize(); ++i)
        if (PlatFileInUse(m_paths[i]) == kFileHeld)
            m_held.Add(m_paths[i]);
    const char* asked[kAskedAtMost];
    char names[kHoldersSize];
    const int count = Asked(asked);
    m_closable = 0;
    // Without a holder's name the closable flag is dropped too, so CloseHolders then asks for
    // nothing.
    if (count > 0 && PlatListHolders(asked, count, names, sizeof names, &m_closable) > 0)
        m_holders = names;
    else
        m_closable = 0;
    return m_held.GetSize();
}

int CFilesInUse::CloseHolders()
{
    const char* asked[kAskedAtMost];
    const int closed = m_closable && PlatCloseHolders(asked, Asked(asked));
    // Kept across rounds: a later close that fails does not lose the restart owed for an earlier
    // one.
    m_closed |= closed;
    return closed;
}

int CFilesInUse::Settle(CInUseQuestion* question, int closeUnasked)
{
    int closeLeft = closeUnasked;
    while (Find() > 0) {
        InUseChoice choice = InUseChoice::Cancel;
        if (question)
            choice = question->Ask(*this);
        else if (closeLeft)
            choice = InUseChoice::Close;
        // With no question and closeUnasked 1, the first round closes; if files are still held,
        // the second finds closeLeft 0, keeps Cancel and returns 0.
        closeLeft = 0;
        if (choice == InUseChoice::Cancel)
            return 0;
        // Closed or not, the next look tells; unasked, only once.
        if (choice == InUseChoice::Close && !CloseHolders() && !question)
            return 0;
    }
    return 1;
}

void CFilesInUse::RestartClosed()
{
    if (m_closed)
        PlatRestartHolders();
    m_closed = 0;
}
