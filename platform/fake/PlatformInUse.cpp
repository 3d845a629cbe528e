// Files held by other processes in the host's fake: the Restart Manager it
// answers with and the deletions it keeps for the next restart. The holds
// themselves are PlatformFiles.cpp's.
#include "platform/Platform.h"
#include "framework/Ascii.h"
#include "platform/fake/FakePlatform.h"

#include <string.h>
#include <unistd.h>

namespace fake {

namespace {

// Answers the questions about held files from one in-memory record instead of asking a system.
// SetHolders fills in who holds files; listing reads that record, closing empties it and releases
// the holds, and a restart of the holders counts only after a close. Deletions put off are queued
// as paths and carried out on the host's disk when Restart runs. ResetInUse puts the whole record
// back to its start.
struct InUseState
{
    bool hasManager = false;
    std::vector<std::string> holders;
    bool closable = false;
    bool closed = false;
    int closes = 0;
    int restarts = 0;
    std::vector<std::string> pending;
};

InUseState& TheInUse()
{
    static InUseState state;
    return state;
}

}  // namespace

void ResetInUse()
{
    TheInUse() = InUseState();
}

void SetHolders(const std::vector<std::string>& names, bool closable)
{
    TheInUse().hasManager = true;
    TheInUse().holders = names;
    TheInUse().closable = closable;
}

int HolderCloses() { return TheInUse().closes; }
int HolderRestarts() { return TheInUse().restarts; }
std::vector<std::string>& PendingDeletions() { return TheInUse().pending; }

void Restart()
{
    ReleaseAll();
    for (const std::string& path : TheInUse().pending) {
        const std::string local = LocalPath(path);
        // unlink refuses a directory, so a queued one falls through to rmdir, which needs it
        // empty: queue the contents before their directory.
        if (unlink(local.c_str()) != 0)
            rmdir(local.c_str());
    }
    TheInUse().pending.clear();
}

}  // namespace fake

int PlatDeleteAtRestart(const char* path)
{
    if (!fake::Change("restartdelete", path))
        return 0;
    fake::TheInUse().pending.push_back(path);
    return 1;
}

int PlatKeepAtRestart(const char* path)
{
    std::vector<std::string>& pending = fake::TheInUse().pending;
    for (size_t i = 0; i < pending.size(); ++i) {
        // The name is compared first, so entries that do not match use up no change number.
        if (VekEqualNoCase(pending[i].c_str(), path) && fake::Change("keepatrestart", path)) {
            pending.erase(pending.begin() + static_cast<long>(i));
            return 1;
        }
    }
    return 0;
}

int PlatListHolders(const char* const*, int, char* names, int size, int* closable)
{
    fake::InUseState& state = fake::TheInUse();
    *closable = 0;
    names[0] = 0;
    if (!state.hasManager)
        return -1;
    size_t at = 0;
    for (const std::string& name : state.holders) {
        // The 3 bytes are CR, LF and NUL: a name of 5 characters needs 8. The count returned still
        // covers names left out.
        if (at + name.size() + 3 > static_cast<size_t>(size))
            break;
        memcpy(names + at, name.c_str(), name.size());
        at += name.size();
        // Copies the NUL too; at moves by 2 only, so the next name overwrites it.
        memcpy(names + at, "\r\n", 3);
        at += 2;
    }
    *closable = state.closable && !state.holders.empty();
    return static_cast<int>(state.holders.size());
}

int PlatCloseHolders(const char* const*, int)
{
    fake::InUseState& state = fake::TheInUse();
    if (!state.hasManager || !state.closable || state.holders.empty())
        return 0;
    ++state.closes;
    state.closed = true;
    state.holders.clear();
    fake::ReleaseAll();
    return 1;
}

void PlatRestartHolders()
{
    fake::InUseState& state = fake::TheInUse();
    // Clearing the flag below keeps a second call from counting again.
    if (state.closed)
        ++state.restarts;
    state.closed = false;
}
