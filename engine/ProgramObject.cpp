// Start-menu folders and program shortcuts.
#include "engine/ProgramObject.h"

#include <string.h>

#include "engine/InstallScope.h"
#include "package/Macro.h"
#include "platform/Platform.h"

namespace {

// The Programs folder and every path built on it share one buffer of
// kSystemPathSize bytes.

inline unsigned char UpperAscii(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
}

// Appends the texts to path (a kSystemPathSize buffer) when all of them fit;
// otherwise leaves it unchanged and returns 0.
int AppendAll(char* path, const char* const* texts, int count)
{
    size_t length = strlen(path);
    size_t total = length;
    for (int i = 0; i < count; ++i)
        total += strlen(texts[i]);
    if (total + 1 > static_cast<size_t>(kSystemPathSize))
        return 0;
    for (int i = 0; i < count; ++i) {
        const size_t n = strlen(texts[i]);
        memcpy(path + length, texts[i], n);
        length += n;
    }
    path[length] = 0;
    return 1;
}

}  // namespace

int IsFolderClass(const char* cls)
{
    const char* folder = "WPFolder";
    int i = 0;
    for (; folder[i] != 0; ++i) {
        if (UpperAscii(static_cast<unsigned char>(cls[i])) != UpperAscii(static_cast<unsigned char>(folder[i])))
            return 0;
    }
    return cls[i] == 0;
}

int CreateProgramObject(const CInstallScope& scope, const char* cls, const char* title, const char* path, const char* arguments,
                        const char* workDir, const char* location)
{
    char link[kSystemPathSize];
    if (!scope.GetProgramsFolder(link, sizeof link))
        return 0;

    if (IsFolderClass(cls)) {
        const char* folder[] = {"\\", title};
        if (!AppendAll(link, folder, 2))
            return 0;
        return PlatCreateDirectory(link) || PlatIsDirectory(link) ? 1 : 0;
    }

    // The whole link path must fit before anything is made.
    const size_t programsLength = strlen(link);
    const char* whole[] = {"\\", location, "\\", title, ".lnk"};
    if (!AppendAll(link, whole, 5))
        return 0;
    link[programsLength] = 0;

    const char* directory[] = {"\\", location};
    AppendAll(link, directory, 2);
    PlatCreateDirectory(link);
    const char* file[] = {"\\", title, ".lnk"};
    AppendAll(link, file, 3);

    const char* icon = FindNoCase(path, ".exe") >= 0 ? path : 0;
    return PlatCreateShellLink(path, arguments, title, workDir, icon, link);
}
