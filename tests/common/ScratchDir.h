// A test's scratch directory: made new and empty below the system's
// temporary directory, the current directory while the test runs when it
// asks for that, and removed with all it holds afterwards. For the tests of
// both trees: the POSIX calls on the host, the Win32 API under Wine.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <stdio.h>
#include <string.h>

#include <string>

namespace testscratch {

// Removes a file (read-only or not) or a whole directory tree; true when
// nothing is left.
inline bool RemoveTree(const std::string& path)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        WIN32_FIND_DATAA found;
        HANDLE find = FindFirstFileA((path + "\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
                    RemoveTree(path + "\\" + found.cFileName);
            } while (FindNextFileA(find, &found));
            FindClose(find);
        }
        RemoveDirectoryA(path.c_str());
    } else {
        DeleteFileA(path.c_str());
    }
    return GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES;
#else
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return true;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = opendir(path.c_str())) {
            while (struct dirent* e = readdir(dir)) {
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    RemoveTree(path + "/" + e->d_name);
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
    return lstat(path.c_str(), &st) != 0;
#endif
}

class ScratchDir
{
public:
    ScratchDir() = default;
    ~ScratchDir() { Remove(); }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    // Makes a new, empty directory whose name begins with prefix; false when
    // it cannot be made.
    bool Make(const char* prefix)
    {
#ifdef _WIN32
        char temp[MAX_PATH];
        const DWORD n = GetTempPathA(sizeof temp, temp);
        if (n == 0 || n >= sizeof temp)
            return false;
        // One process runs one test at a time: its id and a count make the
        // name, and whatever an earlier run of the same id left goes first.
        static unsigned made = 0;
        char name[96];
        snprintf(name, sizeof name, "%s-%lu-%u", prefix, GetCurrentProcessId(), made++);
        m_path = std::string(temp) + name;      // GetTempPath ends with '\'
        RemoveTree(m_path);
        return CreateDirectoryA(m_path.c_str(), nullptr) != 0;
#else
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (!mkdtemp(&pattern[0]))
            return false;
        m_path = pattern;
        return true;
#endif
    }

    // Makes it the current directory; Leave (or Remove) goes back to the one
    // that was current before.
    bool Enter()
    {
#ifdef _WIN32
        const DWORD n = GetCurrentDirectoryA(sizeof m_previous, m_previous);
        m_entered = n > 0 && n < sizeof m_previous && SetCurrentDirectoryA(m_path.c_str());
#else
        m_entered = getcwd(m_previous, sizeof m_previous) != nullptr && chdir(m_path.c_str()) == 0;
#endif
        return m_entered;
    }
    bool Leave()
    {
        if (!m_entered)
            return true;
        m_entered = false;
#ifdef _WIN32
        return SetCurrentDirectoryA(m_previous) != 0;
#else
        return chdir(m_previous) == 0;
#endif
    }

    // Leaves it and removes it with all it holds; true when nothing is left.
    bool Remove()
    {
        const bool left = Leave();
        if (m_path.empty())
            return left;
        const bool removed = RemoveTree(m_path);
        m_path.clear();
        return left && removed;
    }

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    bool m_entered = false;
#ifdef _WIN32
    char m_previous[MAX_PATH] = "";
#else
    char m_previous[PATH_MAX] = "";
#endif
};

}  // namespace testscratch
