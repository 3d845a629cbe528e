// Linux and Windows forms of the calls in Platform.h.
#include "tools/zapack/Platform.h"

#include <string.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fnmatch.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace zapack {

#ifdef _WIN32

// The wide open call takes paths with characters outside the ANSI code page. Its mode must be wide
// too, and widening char by char suits ASCII modes such as "rb".
FILE* OpenFile(const fs::path& path, const char* mode)
{
    std::wstring wide(mode, mode + strlen(mode));
    return _wfopen(path.c_str(), wide.c_str());
}

bool RenameOver(const std::string& from, const fs::path& to)
{
    return MoveFileExA(from.c_str(), to.string().c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool SeekTo(FILE* stream, uint64_t offset)
{
    return _fseeki64(stream, static_cast<__int64>(offset), SEEK_SET) == 0;
}

bool IsTerminal(FILE* stream)
{
    return _isatty(_fileno(stream)) != 0;
}

namespace {

// Walks pattern and name in step and recurses only at a star. atStart holds for the name's first
// character alone, where a '.' is matched by nothing but a literal '.', so neither "*" nor "[.]"
// takes ".profile".
bool Match(const char* p, const char* n, bool atStart)
{
    for (; *p; ++p, ++n) {
        // With the name used up, only stars may remain: "a**" still matches "a", "a?" does not.
        if (*n == 0)
            return *p == '*' && Match(p + 1, n, false);
        if (atStart && *n == '.' && *p != '.')
            return false;
        atStart = false;
        if (*p == '*') {
            // The star tries each remaining suffix of the name, then the empty one after the loop.
            for (const char* rest = n; *rest; ++rest)
                if (Match(p + 1, rest, false))
                    return true;
            return Match(p + 1, n + strlen(n), false);
        }
        if (*p == '[') {
            const char* q = p + 1;
            bool negate = *q == '!' || *q == '^';
            if (negate)
                ++q;
            bool found = false;
            const char* start = q;
            // A ']' right after the opening is a member of the set, so "[]a]" matches ']' or 'a'.
            for (; *q && (*q != ']' || q == start); ++q) {
                // A '-' just before the closing bracket is no range: "[a-]" matches 'a' or '-'.
                if (q[1] == '-' && q[2] && q[2] != ']') {
                    found = found || (*n >= *q && *n <= q[2]);
                    q += 2;
                } else {
                    found = found || *n == *q;
                }
            }
            if (*q != ']') {        // no closing bracket: a plain '['
                if (*n != '[')
                    return false;
                continue;
            }
            if (found == negate)
                return false;
            p = q;
            continue;
        }
        if (*p != '?' && *p != *n)
            return false;
    }
    return *n == 0;
}

}  // namespace

bool MatchesPattern(const std::string& pattern, const std::string& name)
{
    return Match(pattern.c_str(), name.c_str(), true);
}

fs::path ProgramDirectory()
{
    wchar_t path[MAX_PATH];
    // Zero means failure, and a result equal to the buffer size means a truncated path; both give
    // the empty path.
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return fs::path();
    return fs::path(path).parent_path();
}

#else

FILE* OpenFile(const fs::path& path, const char* mode)
{
    return fopen(path.c_str(), mode);
}

bool RenameOver(const std::string& from, const fs::path& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

bool SeekTo(FILE* stream, uint64_t offset)
{
    return fseeko(stream, static_cast<off_t>(offset), SEEK_SET) == 0;
}

bool IsTerminal(FILE* stream)
{
    return isatty(fileno(stream)) != 0;
}

bool MatchesPattern(const std::string& pattern, const std::string& name)
{
    // Without FNM_PATHNAME, '*' and '?' also match a '/', as Match does in the Windows branch.
    return fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0;
}

#endif

}  // namespace zapack
