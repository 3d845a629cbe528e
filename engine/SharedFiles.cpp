// Shared-file counts in the registry.
#include "engine/SharedFiles.h"

#include "platform/Platform.h"

const char kSharedFilesKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";

uint32_t AddSharedFileUse(PlatRoot root, const char* path, int existedBefore)
{
    uint32_t count = 0;
    if (!PlatQueryDwordValue(root, kSharedFilesKey, path, &count))
        count = existedBefore ? 1 : 0;
    // A count at its end stays there: the file is never removed then.
    if (count < 0xFFFFFFFFu)
        ++count;
    const PlatKey key = PlatCreateKey(root, kSharedFilesKey);
    const int written = PlatSetDwordValue(key, path, count);
    PlatCloseKey(key);
    return written ? count : 0;
}

int ReleaseSharedFileUse(PlatRoot root, const char* path)
{
    uint32_t count = 0;
    if (!PlatQueryDwordValue(root, kSharedFilesKey, path, &count) || count == 0xFFFFFFFFu)
        return 0;
    const PlatKey key = PlatOpenKey(root, kSharedFilesKey);
    // A count of 0 (another installer's) says no one else uses it either.
    const int gone = count <= 1 && PlatDeleteValue(key, path);
    if (count > 1)
        PlatSetDwordValue(key, path, count - 1);
    PlatCloseKey(key);
    return gone;
}
