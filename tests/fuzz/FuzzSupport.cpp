// Checks, input streams and the scratch directory of the fuzz targets.
#include "tests/fuzz/FuzzSupport.h"

#include <dirent.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "package/ProjectRecord.h"

namespace fuzz {

namespace {

// The names in a directory, without "." and ".."; none when it cannot be read.
std::vector<std::string> EntryNames(const std::string& dir)
{
    // The whole list is read and the directory closed before the caller sees a name, so RemoveTree
    // and Clear can delete entries without disturbing a readdir in progress.
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (struct dirent* entry = readdir(d)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        }
        closedir(d);
    }
    return names;
}

inline bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Takes null, so a getenv result can be passed straight in. stat follows symbolic links, so a link
// to a writable directory counts as one.
bool IsWritableDirectory(const char* path)
{
    struct stat st;
    return path && path[0] == '/' && stat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path, W_OK) == 0;
}

void RemoveScratchAtExit()
{
    RemoveTree(Scratch::Get().Local());
}

}  // namespace

void Fail(const char* file, int line, const char* what)
{
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    fflush(stderr);
    abort();
}

InputStream::InputStream(const uint8_t* data, size_t size) : m_bytes(data, data + size)
{
}

FILE* InputStream::Open()
{
    // fmemopen wants a buffer even for no bytes.
    static uint8_t empty[1];
    // For an empty input the size passed is still 0, so the static byte is never read. Otherwise
    // the stream reads m_bytes in place: resizing the vector through Bytes() while a stream is
    // open would leave it on freed memory.
    FILE* stream = fmemopen(m_bytes.empty() ? empty : m_bytes.data(), m_bytes.size(), "rb");
    if (!stream) {
        perror("fmemopen");
        abort();
    }
    return stream;
}

Scratch& Scratch::Get()
{
    // Never destroyed: the exit handler that removes the directory needs it.
    static Scratch* scratch = new Scratch;
    return *scratch;
}

Scratch::Scratch()
{
    const char* base = getenv("ONDRIX_FUZZ_SCRATCH");
    if (base && *base) {
        // The result is ignored because an existing directory also makes mkdir fail; the check
        // below decides. Only the last path component is created.
        mkdir(base, 0777);
        if (!IsWritableDirectory(base)) {
            fprintf(stderr, "ONDRIX_FUZZ_SCRATCH=%s is not a writable absolute directory\n", base);
            abort();
        }
    } else if (IsWritableDirectory("/dev/shm")) {
        base = "/dev/shm";
    } else if (IsWritableDirectory(getenv("TMPDIR"))) {
        base = getenv("TMPDIR");
    } else {
        base = "/tmp";
    }
    std::string pattern = std::string(base) + "/ondrix-fuzz-XXXXXX";
    // The engine form must turn back into this very path.
    if (pattern.find('\\') != std::string::npos) {
        fprintf(stderr, "scratch base %s holds a backslash\n", base);
        abort();
    }
    // mkdtemp overwrites the six X's in place, so it needs a writable, zero-terminated copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    if (!mkdtemp(name.data())) {
        perror("mkdtemp");
        abort();
    }
    m_local = name.data();
    m_engine = m_local;
    for (char& c : m_engine) {
        if (c == '/')
            c = '\\';
    }
    // Runs on a normal exit only: abort(), and so a failed FUZZ_CHECK, skips exit handlers and
    // leaves the directory behind.
    atexit(RemoveScratchAtExit);
}

void Scratch::Clear()
{
    for (const std::string& name : EntryNames(m_local))
        RemoveTree(m_local + "/" + name);
}

int Scratch::Contains(const char* enginePath) const
{
    const size_t rootLength = m_engine.size();
    // A path shorter than the root already fails strncmp, so the index stays within the string.
    // The separator test keeps out siblings: with the root "\tmp\a", "\tmp\ab\x" matches six
    // characters but then has 'b'.
    if (strncmp(enginePath, m_engine.c_str(), rootLength) != 0 || !IsSeparator(enginePath[rootLength]))
        return 0;
    const char* p = enginePath + rootLength;
    while (*p) {
        while (IsSeparator(*p))
            ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p))
            ++p;
        if (p - start == 2 && start[0] == '.' && start[1] == '.')
            return 0;
    }
    return 1;
}

std::string Scratch::Confine(const char* enginePath) const
{
    if (Contains(enginePath))
        return enginePath;
    // For example, "C:\..\x" becomes Engine() + "\outside\C:\__\x", and an empty path gives just
    // the "outside" directory.
    std::string confined = m_engine + "\\outside";
    const char* p = enginePath;
    while (*p) {
        // A run of separators becomes one; the leading run goes entirely.
        while (IsSeparator(*p))
            ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p))
            ++p;
        // Reached when the path ends in separators, which are dropped rather than added as an
        // empty component.
        if (p == start)
            break;
        confined += '\\';
        if (p - start == 2 && start[0] == '.' && start[1] == '.')
            confined += "__";
        else
            confined.append(start, static_cast<size_t>(p - start));
    }
    return confined;
}

void RemoveTree(const std::string& path)
{
    struct stat st;
    // lstat reports a link itself, so a link to a directory goes to unlink and its target keeps
    // its contents.
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode)) {
        unlink(path.c_str());
        return;
    }
    for (const std::string& name : EntryNames(path))
        RemoveTree(path + "/" + name);
    rmdir(path.c_str());
}

bool ReadLocalFile(const std::string& path, std::string* bytes)
{
    FILE* file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Old content is replaced, but only once the file is open; after a failed open *bytes is
    // unchanged.
    bytes->clear();
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes->append(chunk, n);
    fclose(file);
    return true;
}

void AttachInput(CProjectRecord& record, InputStream& input)
{
    record.m_windowsDir = "C:\\WINDOWS";
    record.m_systemDir = "C:\\WINDOWS\\SYSTEM";
    record.m_programFilesDir = "C:\\Program Files";
    record.m_stream.Attach(input.Open());
}

}  // namespace fuzz
