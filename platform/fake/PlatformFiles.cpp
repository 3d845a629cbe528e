// Files and file times in the host's fake platform, with the injected
// faults of FakePlatform.h (write limits, files held open). Engine paths use '\'; the local file
// system gets '/' instead. File times are MS-DOS stamps in local time, as
// on Win32.
#include "platform/Platform.h"
#include "platform/DosTime.h"
#include "platform/fake/FakePlatform.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <set>
#include <vector>

#include "framework/Ascii.h"

namespace fake {

std::string LocalPath(const std::string& path)
{
    std::string local = path;
    for (char& c : local) {
        if (c == '\\')
            c = '/';
    }
    return local;
}

namespace {

std::map<std::string, long>& WriteLimits()
{
    static std::map<std::string, long> limits;
    return limits;
}

// Holds are looked up by exact text: a path in other case or with '/' for '\' is not held.
std::set<std::string>& HeldOpen()
{
    static std::set<std::string> held;
    return held;
}

std::vector<std::string>& Links()
{
    static std::vector<std::string> links;
    return links;
}

// Held, but may be renamed (a running program's image): the hold moves with
// the file.
std::set<std::string>& HeldRenamable()
{
    static std::set<std::string> held;
    return held;
}

bool IsHeld(const char* path)
{
    return HeldOpen().count(path) != 0 || HeldRenamable().count(path) != 0;
}

// A move from a renamable held file is allowed: true, and the hold goes
// along once the caller has moved it (FollowHold).
bool MayMoveFrom(const char* path)
{
    return HeldOpen().count(path) == 0;
}

void FollowHold(const char* from, const char* to)
{
    // Call it only after the rename has succeeded, or the hold would leave a file that is still in
    // its old place.
    if (HeldRenamable().erase(from))
        HeldRenamable().insert(to);
}

// The write limit of a file: its own, else that of its directory.
const long* FindWriteLimit(const std::string& path)
{
    auto limit = WriteLimits().find(path);
    if (limit == WriteLimits().end()) {
        // For "C:\Apps\x.txt" the second lookup is "C:\Apps\", separator included; directories
        // further up are not tried.
        const size_t slash = path.find_last_of('\\');
        if (slash != std::string::npos)
            limit = WriteLimits().find(path.substr(0, slash + 1));
    }
    return limit == WriteLimits().end() ? nullptr : &limit->second;
}

// A stream that passes `left` bytes to the real file, then reports a full disk.
struct LimitedFile
{
    FILE* file;
    long left;
};

ssize_t LimitedWrite(void* cookie, const char* data, size_t size)
{
    LimitedFile* limited = static_cast<LimitedFile*>(cookie);
    if (limited->left <= 0) {
        errno = ENOSPC;
        return -1;
    }
    // With 10 bytes left and 25 offered, 10 are written and left drops to 0, so the next call is
    // refused with ENOSPC.
    const size_t n = size < static_cast<size_t>(limited->left) ? size : static_cast<size_t>(limited->left);
    const size_t written = fwrite(data, 1, n, limited->file);
    limited->left -= static_cast<long>(written);
    return static_cast<ssize_t>(written);
}

int LimitedClose(void* cookie)
{
    LimitedFile* limited = static_cast<LimitedFile*>(cookie);
    // The stream owns the real file and this record, so closing it ends both; the result of fclose
    // is passed on because the last buffered bytes may fail only here.
    const int result = fclose(limited->file);
    delete limited;
    return result;
}

}  // namespace

void SetWriteLimit(const std::string& path, long bytes)
{
    WriteLimits()[path] = bytes;
}

void MarkLink(const std::string& path)
{
    Links().push_back(path);
}

void HoldOpen(const std::string& path)
{
    HeldOpen().insert(path);
}

void HoldRenamable(const std::string& path)
{
    HeldRenamable().insert(path);
}

void Release(const std::string& path)
{
    HeldOpen().erase(path);
    HeldRenamable().erase(path);
}

void ReleaseAll()
{
    HeldOpen().clear();
    HeldRenamable().clear();
}

}  // namespace fake

namespace fake {
namespace {
std::set<std::string>& Unseen()
{
    static std::set<std::string> unseen;
    return unseen;
}
}  // namespace

void HideFromLook(const std::string& path)
{
    Unseen().insert(path);
}
}  // namespace fake

int PlatFileInUse(const char* path)
{
    // Hiding changes this answer alone: opening, moving or deleting the path still meets the hold.
    if (fake::Unseen().count(path))
        return kFileFree;
    // A path in both sets counts as held outright, which agrees with MayMoveFrom.
    if (fake::HeldOpen().count(path))
        return kFileHeld;
    return fake::HeldRenamable().count(path) ? kFileHeldRenamable : kFileFree;
}

namespace fake {

std::set<std::string>& FailingDirectories();   // PlatformDirs.cpp

// Each set of faults kept in this file has to be cleared here, or one test's faults would reach
// the next.
void ResetFiles()
{
    FailingDirectories().clear();
    WriteLimits().clear();
    ReleaseAll();
    Unseen().clear();
    Links().clear();
}

}  // namespace fake

int PlatDeleteFile(const char* path)
{
    // The hold is tested first, so a deletion refused for it is not counted as a change.
    if (fake::IsHeld(path) || !fake::Change("delete", path))
        return 0;
    return unlink(fake::LocalPath(path).c_str()) == 0 ? 1 : 0;
}

int PlatMoveFile(const char* from, const char* to)
{
    if (!fake::MayMoveFrom(from) || fake::IsHeld(to) || !fake::Change("move", std::string(from) + " " + to))
        return 0;
    // MoveFileA does not replace an existing file.
    const std::string target = fake::LocalPath(to);
    struct stat st;
    // rename would replace an existing file without a word, hence the look before it; lstat also
    // sees a link whose target is gone.
    if (lstat(target.c_str(), &st) == 0 || rename(fake::LocalPath(from).c_str(), target.c_str()) != 0)
        return 0;
    fake::FollowHold(from, to);
    return 1;
}

FILE* PlatOpenFile(const char* path, const char* mode)
{
    if (fake::IsHeld(path)) {
        errno = EACCES;
        return nullptr;
    }
    // Asked before fopen, because mode "w" would already have emptied an existing file by the time
    // the change is made to fail.
    if (strchr(mode, 'w') && !fake::Change("write", path)) {
        errno = ENOSPC;
        return nullptr;
    }
    const std::string local = fake::LocalPath(path);
    FILE* file = fopen(local.c_str(), mode);
    if (!file)
        return file;
    // Win32 cannot open a directory as a file stream; glibc can for reading.
    struct stat st;
    if (fstat(fileno(file), &st) == 0 && S_ISDIR(st.st_mode)) {
        fclose(file);
        errno = EISDIR;
        return nullptr;
    }
    if (!strchr(mode, 'w'))
        return file;
    const long* limit = fake::FindWriteLimit(path);
    if (!limit)
        return file;
    cookie_io_functions_t functions = {};
    functions.write = fake::LimitedWrite;
    functions.close = fake::LimitedClose;
    // The limit is copied, so each stream has its own count and a later SetWriteLimit does not
    // touch one already open.
    fake::LimitedFile* limited = new fake::LimitedFile{file, *limit};
    FILE* stream = fopencookie(limited, mode, functions);
    if (!stream) {
        // Without a stream LimitedClose will never run, so the file and the record are released
        // here.
        fclose(file);
        delete limited;
    }
    return stream;
}

int PlatIsDirectory(const char* path)
{
    struct stat st;
    return stat(fake::LocalPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

int PlatFileExists(const char* path)
{
    struct stat st;
    return stat(fake::LocalPath(path).c_str(), &st) == 0 && !S_ISDIR(st.st_mode) ? 1 : 0;
}

int PlatDirectoryEntry(const char* directory, int index, char* name, int size)
{
    DIR* dir = opendir(fake::LocalPath(directory).c_str());
    if (!dir)
        return 0;
    int found = 0;
    while (struct dirent* e = readdir(dir)) {
        // Only real entries count down index, since the two name tests come first. For index 1 and
        // the entries ".", "a", "b", the dot is passed over, "a" brings index to 0 and "b" is
        // taken. The directory is read anew on each call, so deleting entries between calls shifts
        // the later indexes.
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 || index-- != 0)
            continue;
        const size_t length = strlen(e->d_name);
        // A name that does not fit ends the search with 0; it is neither cut short nor skipped.
        found = length + 1 <= static_cast<size_t>(size);
        if (found)
            memcpy(name, e->d_name, length + 1);
        break;
    }
    closedir(dir);
    return found;
}

int PlatMakeTempFile(const char* directory, char* path)
{
    std::string engine = directory;
    // An empty directory means the current one; adding a separator to it would name the root
    // instead.
    if (engine.empty())
        engine = ".";
    if (engine.back() != '\\' && engine.back() != '/')
        engine += '\\';
    engine += "zapXXXXXX";
    if (engine.size() + 1 > static_cast<size_t>(kPlatPathSize) || !fake::Change("tempfile", directory))
        return 0;
    std::string local = fake::LocalPath(engine);
    const int fd = mkstemp(&local[0]);
    if (fd < 0)
        return 0;
    close(fd);
    // The name mkstemp chose, in the engine's form.
    memcpy(path, engine.c_str(), engine.size() + 1);
    // LocalPath swaps characters one for one, so both forms have the same length and the six
    // characters mkstemp filled in are the last six of each.
    memcpy(path + engine.size() - 6, local.c_str() + local.size() - 6, 6);
    return 1;
}

int PlatReplaceFile(const char* from, const char* to)
{
    if (!fake::MayMoveFrom(from) || fake::IsHeld(to) || !fake::Change("replace", std::string(from) + " " + to))
        return 0;
    const std::string target = fake::LocalPath(to);
    struct stat st;
    // rename itself would let a directory take the place of an empty one, so a target that is a
    // directory is refused beforehand.
    if ((stat(target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) ||
        rename(fake::LocalPath(from).c_str(), target.c_str()) != 0)
        return 0;
    fake::FollowHold(from, to);
    return 1;
}

int PlatFlushFile(FILE* stream)
{
    // Buffered bytes may reach LimitedWrite only now, so a write limit can first show as a failure
    // here.
    return fflush(stream) == 0 ? 1 : 0;
}

// Packs the fields as DosToLocalTm unpacks them: 2024-03-05 14:30:10 gives the date 44 << 9 | 3 <<
// 5 | 5 = 22629 and the time 14 << 11 | 30 << 5 | 5 = 29637. Seconds are halved, so an odd one is
// rounded down.
int PlatGetFileDosTime(FILE* stream, uint16_t* date, uint16_t* time)
{
    struct stat st;
    // A stream with a write limit comes from fopencookie and has no descriptor; fileno gives -1
    // and the call fails.
    const int fd = fileno(stream);
    if (fd < 0 || fstat(fd, &st) != 0)
        return 0;
    struct tm local;
    if (!localtime_r(&st.st_mtime, &local))
        return 0;
    const int year = local.tm_year + 1900;
    // FileTimeToDosDateTime knows only 1980 to 2107.
    if (year < 1980 || year > 2107)
        return 0;
    *date = static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    return 1;
}

int PlatSetFileDosTime(FILE* stream, uint16_t date, uint16_t time)
{
    // Bytes still in the buffer would be written after the stamp and set the file's time back to
    // now.
    if (fflush(stream) != 0)
        return 0;
    const int fd = fileno(stream);
    if (fd < 0)
        return 0;
    struct tm local;
    // Nothing is checked in there: a month of 0 arrives as tm_mon -1 and a seconds field of 30 as
    // 60, and mktime would quietly carry both into a neighbouring month or minute.
    DosToLocalTm(date, time, &local);
    // DosDateTimeToFileTime refuses fields out of range.
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
        local.tm_sec > 59)
        return 0;
    const time_t stamp = mktime(&local);
    // As a time, -1 is the last second of 1969 in UTC, which no stamp from 1980 on can mean, so it
    // is free to signal failure.
    if (stamp == static_cast<time_t>(-1))
        return 0;
    // The first entry is the access time, the second the modification time; both get the stamp.
    struct timespec times[2];
    times[0].tv_sec = stamp;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    return futimens(fd, times) == 0 ? 1 : 0;
}

int PlatResolvesToItself(const char* path)
{
    const size_t length = strlen(path);
    for (const std::string& link : fake::Links()) {
        if (link.size() > length || !VekEqualNoCase(std::string(path, link.size()).c_str(), link.c_str()))
            continue;
        // The mark must end at a component's end: "C:\Apps" covers "C:\Apps\x" but not "C:\Apps2".
        if (link.size() == length || path[link.size()] == '\\' || path[link.size()] == '/')
            return 0;
    }
    // Each directory on the way, then the path itself.
    const std::string local = fake::LocalPath(path);
    // The loop runs one step past the last character to take in the whole path: "a/b" is tested as
    // "a" at 1 and as "a/b" at 3.
    for (size_t i = 1; i <= local.size(); ++i) {
        if (i < local.size() && local[i] != '/')
            continue;
        struct stat st;
        // lstat looks at the link itself where stat would follow it. A component that does not
        // exist fails the call and counts as no link, so a path yet to be made can still answer 1.
        if (lstat(local.substr(0, i).c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return 0;
    }
    return 1;
}
