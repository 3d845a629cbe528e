// Directory creation and removal in the host's fake platform: the engine's paths use '\', the
// local file system '/'.
#include "platform/Platform.h"
#include "platform/fake/FakePlatform.h"

#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace fake {

std::set<std::string>& FailingDirectories()
{
    static std::set<std::string> failing;
    return failing;
}

void FailDirectoryCreation(const std::string& path)
{
    FailingDirectories().insert(path);
}

}  // namespace fake

namespace {

// Copies path into buffer with '\' turned into '/'; 0 when it does not fit.
int ToLocalPath(const char* path, char* buffer, size_t size)
{
    const size_t length = strlen(path);
    if (length + 1 > size)
        return 0;
    for (size_t i = 0; i <= length; ++i)
        buffer[i] = path[i] == '\\' ? '/' : path[i];
    return 1;
}

}  // namespace

int PlatCreateDirectory(const char* path)
{
    char local[1024];
    if (fake::FailingDirectories().count(path) || !ToLocalPath(path, local, sizeof local) ||
        !fake::Change("mkdir", path))
        return 0;
    return mkdir(local, 0777) == 0 ? 1 : 0;
}

int PlatRemoveDirectory(const char* path)
{
    char local[1024];
    if (!ToLocalPath(path, local, sizeof local) || !fake::Change("rmdir", path))
        return 0;
    return rmdir(local) == 0 ? 1 : 0;
}
