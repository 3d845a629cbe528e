// System directories, registry, shell links and Sleep in the host's fake
// platform, kept in memory (see FakePlatform.h).
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"
#include "framework/TextCodec.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>

namespace fake {

// Keeps a system's directories, registry, date and code page in one State object and answers the
// platform calls from it. The setters in namespace fake prepare that state, the Plat calls read or
// alter it, and the accessors show what was recorded. Registry edits and new links first pass
// through Change, which logs and numbers them and can refuse them. Keys handed out are heap
// objects tied to a root's map, and each must go back through PlatCloseKey.
void ResetFiles();      // PlatformFiles.cpp
void ResetSecurity();   // PlatformSecurity.cpp
void ResetInUse();      // PlatformInUse.cpp

namespace {

struct State
{
    bool hasWindows = true, hasSystem = true, hasProgramFiles = true, hasPrograms = true;
    std::string windows = "C:\\WINDOWS";
    std::string system = "C:\\WINDOWS\\SYSTEM";
    std::string programFiles = "C:\\Program Files";
    std::string programs = "C:\\Programs";
    bool hasCommonPrograms = true, hasUserProgramFiles = true;
    std::string commonPrograms = "C:\\All Users\\Programs";
    std::string userProgramFiles = "C:\\Users\\me\\AppData\\Local\\Programs";
    bool elevated = true;
    int elevationAnswer = -1;           // -1: refused
    std::vector<std::string> elevatedRuns;
    // Flat maps from a key's full path to its values. A parent exists only if it was created
    // itself, and paths match by exact spelling, case included.
    std::map<std::string, Key> machine, user;
    std::vector<std::string> createdKeys;
    std::set<std::string> failingKeys;
    int openKeys = 0;
    std::vector<ShellLink> links;
    std::vector<int> sleeps;
    int year = 2024, month = 3, day = 5;
    int changes = 0, failFirst = 0, failLast = 0, flushes = 0;
    // 2 to the power of 40 bytes, that is 1 TiB. A negative amount makes PlatGetFreeSpace fail.
    long long freeSpace = 1LL << 40;
    std::string standardError;
    unsigned codePage = 1252;
    std::vector<std::string> changeLog;
};

State& TheState()
{
    static State state;
    return state;
}

std::map<std::string, Key>& RootMap(PlatRoot root)
{
    // Every root other than User shares the machine map.
    return root == PlatRoot::User ? TheState().user : TheState().machine;
}

// An open key: its root's map and the path it names.
struct OpenKey
{
    // The map and path are kept rather than a pointer to the key's values, so deleting the key
    // while it is open leaves no dangling pointer.
    std::map<std::string, Key>* registry;
    std::string path;
};

// Null marks the folder as absent, and its query then returns 0. An empty string is still a folder
// that is present.
void SetText(bool* has, std::string* text, const char* value)
{
    *has = value != nullptr;
    *text = value ? value : "";
}

int CopyOut(bool has, const std::string& text, char* buffer, int size)
{
    // The text must fit with its NUL: "C:\WINDOWS" has 10 characters and needs a size of 11.
    // Nothing is cut short; on failure the buffer is left untouched. Testing size <= 0 first keeps
    // a negative size from becoming huge in the cast.
    if (!has || size <= 0 || text.size() + 1 > static_cast<size_t>(size))
        return 0;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 1;
}

}  // namespace

void Reset()
{
    // Also restarts the change numbers and drops the failure range. Close open keys beforehand:
    // the count returns to 0, and a late PlatCloseKey would take it to -1.
    TheState() = State();
    ResetFiles();
    ResetSecurity();
    ResetInUse();
}

void SetWindowsDirectory(const char* path) { SetText(&TheState().hasWindows, &TheState().windows, path); }
void SetSystemDirectory(const char* path) { SetText(&TheState().hasSystem, &TheState().system, path); }
void SetProgramFilesDir(const char* path) { SetText(&TheState().hasProgramFiles, &TheState().programFiles, path); }
void SetProgramsFolder(const char* path) { SetText(&TheState().hasPrograms, &TheState().programs, path); }
void SetCommonProgramsFolder(const char* path)
{
    SetText(&TheState().hasCommonPrograms, &TheState().commonPrograms, path);
}
void SetUserProgramFilesDir(const char* path)
{
    SetText(&TheState().hasUserProgramFiles, &TheState().userProgramFiles, path);
}
void SetElevated(bool elevated, int answer)
{
    TheState().elevated = elevated;
    TheState().elevationAnswer = answer;
}
std::vector<std::string>& ElevatedRuns() { return TheState().elevatedRuns; }

std::map<std::string, Key>& Registry(PlatRoot root) { return RootMap(root); }

int ChangeCount() { return TheState().changes; }

// Sets the range of changes to refuse, both ends included, numbered from 1 since the last Reset
// and not since this call. A last of 0 leaves the range open, and a first of 0 turns refusals off.
void FailChanges(int first, int last)
{
    TheState().failFirst = first;
    TheState().failLast = last;
}

void SetFreeSpace(long long bytes) { TheState().freeSpace = bytes; }

bool Change(const char* kind, const std::string& target)
{
    State& state = TheState();
    // Logged and numbered before the verdict, so refused changes appear in the log and count as
    // well.
    state.changeLog.push_back(std::string(kind) + " " + target);
    const int n = ++state.changes;
    // With FailChanges(2, 3), changes 1 and 4 pass while 2 and 3 are refused; with FailChanges(2,
    // 0), everything from 2 on is refused.
    return !(state.failFirst > 0 && n >= state.failFirst && (state.failLast == 0 || n <= state.failLast));
}
std::vector<std::string>& CreatedKeys() { return TheState().createdKeys; }
int OpenKeyCount() { return TheState().openKeys; }
// The subkey fails under both roots, since the set does not record which one.
void FailKeyCreation(const std::string& subkey) { TheState().failingKeys.insert(subkey); }
std::vector<ShellLink>& ShellLinks() { return TheState().links; }
std::vector<int>& Sleeps() { return TheState().sleeps; }
std::string& StandardError() { return TheState().standardError; }
int KeyFlushes() { return TheState().flushes; }
std::vector<std::string>& Changes() { return TheState().changeLog; }

void SetLocalDate(int year, int month, int day)
{
    TheState().year = year;
    TheState().month = month;
    TheState().day = day;
}

}  // namespace fake

using fake::TheState;

int PlatGetWindowsDirectory(char* buffer, int size)
{
    return fake::CopyOut(TheState().hasWindows, TheState().windows, buffer, size);
}

int PlatGetSystemDirectory(char* buffer, int size)
{
    return fake::CopyOut(TheState().hasSystem, TheState().system, buffer, size);
}

int PlatGetProgramFilesDir(char* buffer, int size)
{
    return fake::CopyOut(TheState().hasProgramFiles, TheState().programFiles, buffer, size);
}

int PlatGetProgramsFolder(char* buffer, int size)
{
    return fake::CopyOut(TheState().hasPrograms, TheState().programs, buffer, size);
}

int PlatGetCommonProgramsFolder(char* buffer, int size)
{
    return fake::CopyOut(TheState().hasCommonPrograms, TheState().commonPrograms, buffer, size);
}

int PlatGetUserProgramFilesDir(char* buffer, int size)
{
    return fake::CopyOut(TheState().hasUserProgramFiles, TheState().userProgramFiles, buffer, size);
}

int PlatIsElevated()
{
    return TheState().elevated ? 1 : 0;
}

int PlatRunElevated(const char* parameters, uint32_t* exitCode)
{
    fake::State& state = TheState();
    state.elevatedRuns.push_back(parameters);
    // The run is already recorded, so a refused one is listed too. A refusal leaves exitCode
    // unwritten; an answer of 0 or more becomes the exit code.
    if (state.elevationAnswer < 0)
        return 0;
    *exitCode = static_cast<uint32_t>(state.elevationAnswer);
    return 1;
}

PlatKey PlatCreateKey(PlatRoot root, const char* subkey)
{
    fake::State& state = TheState();
    state.createdKeys.push_back(subkey);
    // A subkey in failingKeys is refused before Change is called, so it takes no change number,
    // though createdKeys lists the attempt.
    if (state.failingKeys.count(subkey) || !fake::Change("createkey", subkey))
        return nullptr;
    std::map<std::string, fake::Key>& registry = fake::RootMap(root);
    registry[subkey];   // created, or opened when it exists
    ++state.openKeys;
    return new fake::OpenKey{&registry, subkey};
}

PlatKey PlatOpenKey(PlatRoot root, const char* subkey)
{
    fake::State& state = TheState();
    std::map<std::string, fake::Key>& registry = fake::RootMap(root);
    // Opening alters nothing, so it does not go through Change and never creates the key.
    if (!registry.count(subkey))
        return nullptr;
    ++state.openKeys;
    return new fake::OpenKey{&registry, subkey};
}

int PlatSetStringValue(PlatKey key, const char* name, const char* value)
{
    const fake::OpenKey* open = static_cast<const fake::OpenKey*>(key);
    // The null test must come before open->path is read. It lets a caller pass on the result of a
    // failed open and simply get 0.
    if (!key || !fake::Change("setvalue", open->path + "\\" + name))
        return 0;
    (*open->registry)[open->path][name] = value;
    return 1;
}

// Numbers share the string map with texts, told apart by a prefix: 10 is stored as "dword:10",
// which the two query functions check for.
int PlatSetDwordValue(PlatKey key, const char* name, uint32_t value)
{
    const fake::OpenKey* open = static_cast<const fake::OpenKey*>(key);
    if (!key || !fake::Change("setvalue", open->path + "\\" + name))
        return 0;
    (*open->registry)[open->path][name] = "dword:" + std::to_string(value);
    return 1;
}

int PlatWriteStringValue(PlatRoot root, const char* subkey, const char* name, const char* value, int flush)
{
    PlatKey key = PlatOpenKey(root, subkey);
    // No test of key is needed: for a missing subkey it is null, the set returns 0 and the close
    // does nothing. Unlike PlatCreateKey, this never adds the key.
    const int written = PlatSetStringValue(key, name, value);
    PlatCloseKey(key);
    if (written && flush)
        ++TheState().flushes;
    return written;
}

void PlatCloseKey(PlatKey key)
{
    if (!key)
        return;
    delete static_cast<fake::OpenKey*>(key);
    --TheState().openKeys;
}

int PlatDeleteKey(PlatRoot root, const char* subkey)
{
    // RegDeleteKeyA refuses a key that has subkeys.
    std::map<std::string, fake::Key>& registry = fake::RootMap(root);
    auto found = registry.find(subkey);
    // A key that does not exist fails without using up a change number.
    if (found == registry.end() || !fake::Change("deletekey", subkey))
        return 0;
    // The trailing backslash limits the match to real subkeys: "A\BC" does not keep "A\B" from
    // being deleted, but "A\B\C" does.
    const std::string prefix = std::string(subkey) + "\\";
    for (const auto& entry : registry) {
        if (entry.first.compare(0, prefix.size(), prefix) == 0)
            return 0;
    }
    registry.erase(found);
    return 1;
}

int PlatDeleteValue(PlatKey key, const char* name)
{
    const fake::OpenKey* open = static_cast<const fake::OpenKey*>(key);
    if (!key || !fake::Change("deletevalue", open->path + "\\" + name))
        return 0;
    // A value that is not there gives 0, although the attempt was counted as a change.
    return (*open->registry)[open->path].erase(name) ? 1 : 0;
}

int PlatEnumSubkey(PlatRoot root, const char* subkey, int index, char* name, int size)
{
    // Direct subkeys only, in the map's order.
    const std::string prefix = std::string(subkey) + "\\";
    int found = 0;
    for (const auto& entry : fake::RootMap(root)) {
        const std::string& path = entry.first;
        // Skips paths outside the prefix and those with a further backslash. Under "S", with keys
        // "S\A", "S\A\B" and "S\C", index 0 gives "A" and index 1 gives "C".
        if (path.compare(0, prefix.size(), prefix) != 0 || path.find('\\', prefix.size()) != std::string::npos)
            continue;
        // Indexes are worked out afresh on each call, so deleting a subkey moves the later ones
        // down by one. A name too long for the buffer returns 0, just like the end of the list.
        if (found++ == index)
            return fake::CopyOut(true, path.substr(prefix.size()), name, size);
    }
    return 0;
}

int PlatQueryStringValue(PlatRoot root, const char* subkey, const char* name, char* buffer, int size)
{
    const std::map<std::string, fake::Key>& registry = fake::RootMap(root);
    auto key = registry.find(subkey);
    if (key == registry.end())
        return 0;
    // A REG_DWORD value is no text.
    auto value = key->second.find(name);
    if (value == key->second.end() || value->second.compare(0, 6, "dword:") == 0)
        return 0;
    return fake::CopyOut(true, value->second, buffer, size);
}

int PlatQueryDwordValue(PlatRoot root, const char* subkey, const char* name, uint32_t* value)
{
    const std::map<std::string, fake::Key>& registry = fake::RootMap(root);
    auto key = registry.find(subkey);
    if (key == registry.end())
        return 0;
    auto found = key->second.find(name);
    // The reverse of the test in PlatQueryStringValue: a text value is refused here. The digits
    // start behind the 6 characters of the prefix.
    if (found == key->second.end() || found->second.compare(0, 6, "dword:") != 0)
        return 0;
    *value = static_cast<uint32_t>(strtoul(found->second.c_str() + 6, nullptr, 10));
    return 1;
}

// Does nothing, because the calls here are numbered by fake::Change instead.
void PlatChange()
{
}

int PlatGetFreeSpace(const char*, uint64_t* bytes)
{
    if (TheState().freeSpace < 0)
        return 0;
    *bytes = static_cast<uint64_t>(TheState().freeSpace);
    return 1;
}

int PlatCreateShellLink(const char* target, const char* arguments, const char* description,
                        const char* workDir, const char* iconPath, const char* linkPath)
{
    // Change is asked before fopen, so a refused link neither creates nor empties a file.
    FILE* file = fake::Change("link", linkPath) ? fopen(fake::LocalPath(linkPath).c_str(), "wb") : nullptr;
    if (!file)
        return 0;
    fprintf(file, "%s\n%s\n%s\n%s\n%s\n", target, arguments, description, workDir, iconPath ? iconPath : "");
    // Buffered output may fail only on closing, so the link is recorded after fclose succeeds.
    if (fclose(file) != 0)
        return 0;
    fake::ShellLink link;
    link.target = target;
    link.arguments = arguments;
    link.description = description;
    link.workDir = workDir;
    link.hasIcon = iconPath != nullptr;
    link.iconPath = iconPath ? iconPath : "";
    link.linkPath = linkPath;
    TheState().links.push_back(link);
    return 1;
}

void PlatSleep(int milliseconds)
{
    // Only notes the length; no time passes.
    TheState().sleeps.push_back(milliseconds);
}

int PlatRunsUtf8()
{
    return TheState().codePage == 65001;
}

int PlatUtf8ToAnsi(const char* in, char* out, int size)
{
    if (TheState().codePage == 65001) {
        const int n = static_cast<int>(strlen(in));
        // Equal is already too long, as the NUL needs a byte: 4 bytes of text need a size of 5.
        // The output is then emptied, so size must be at least 1.
        if (n >= size)
            return out[0] = 0, -1;
        memcpy(out, in, static_cast<size_t>(n) + 1);
        return n;
    }
    return Utf8ToCp1252(in, out, size);
}

void fake::SetCodePage(unsigned codePage)
{
    TheState().codePage = codePage;
}

void PlatWriteStandardError(const char* text)
{
    TheState().standardError += text;
}

int PlatLastErrorText(char* buffer, int size)
{
    // With errno at 0 the text is empty; a message too long for the buffer is cut.
    snprintf(buffer, static_cast<size_t>(size), "%s", errno != 0 ? strerror(errno) : "");
    return errno != 0;
}

void PlatGetLocalDate(int* year, int* month, int* day)
{
    *year = TheState().year;
    *month = TheState().month;
    *day = TheState().day;
}
