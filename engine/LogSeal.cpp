// The install log's seal: its check value, and finding and checking it.
#include "engine/LogSeal.h"

#include <string.h>

#include "engine/InstallLog.h"
#include "engine/InstallScope.h"
#include "framework/Ascii.h"
#include "framework/Limits.h"
#include "platform/Platform.h"

const char kLogCheckValueName[] = "InstallLogSHA256";
const char kNoLogCheck[] = "none";

namespace {

// An uninstall command longer than this names no log of ours.
const int kCommandSize = 512;

// The Uninstall key's plain or quiet command names the log, when it is there.
int ValueNamesLog(const CInstallScope& scope, const char* key, int quiet, const char* logPath)
{
    char command[kCommandSize];
    return PlatQueryStringValue(scope.Root(), key, scope.UninstallCommandValue(quiet), command, sizeof command) &&
           scope.CommandNamesLog(command, quiet, logPath);
}

// 64 hex digits, either case.
int IsHash(const char* text)
{
    int n = 0;
    for (; text[n] != 0; ++n) {
        const char c = text[n];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return 0;
    }
    return n == 2 * kPlatSha256Size;
}

// The digest as the check value's text: 64 lower-case hex digits.
void DigestText(const unsigned char* digest, char* check)
{
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < kPlatSha256Size; ++i) {
        check[2 * i] = kDigits[digest[i] >> 4];
        check[2 * i + 1] = kDigits[digest[i] & 15];
    }
    check[2 * kPlatSha256Size] = 0;
}

}  // namespace

int HashLogStream(FILE* stream, char* check)
{
    unsigned char digest[kPlatSha256Size];
    if (!PlatHashStream(stream, digest))
        return 0;
    DigestText(digest, check);
    return 1;
}

int HashLogFile(const char* path, char* check)
{
    FILE* file = PlatOpenFileDenyWrite(path);
    if (!file)
        return 0;
    const int hashed = HashLogStream(file, check);
    fclose(file);
    return hashed;
}

int HashLogBytes(const void* bytes, size_t size, char* check)
{
    unsigned char digest[kPlatSha256Size];
    if (!PlatHashBytes(bytes, size, digest))
        return 0;
    DigestText(digest, check);
    return 1;
}

namespace {

// The keys of scope's root that name logPath; returns their number. The
// first one's name goes into *firstKey when given.
int FindKeysNamingLog(const CInstallScope& scope, const char* logPath, CStringArray* checks, LogSealKey* first,
                      CString* firstKey)
{
    int found = 0;
    char name[kRowBufferSize];
    for (int i = 0; PlatEnumSubkey(scope.Root(), scope.UninstallKey(), i, name, sizeof name); ++i) {
        char key[2 * kRowBufferSize];
        if (!scope.FormatProductKey(name, key, sizeof key))
            continue;
        if (!ValueNamesLog(scope, key, 0, logPath) && !ValueNamesLog(scope, key, 1, logPath))
            continue;
        if (found++ == 0 && firstKey)
            *firstKey = key;
        if (!checks)
            continue;
        CStringArray& checkValues = *checks;
        // Any text there is a check value: one that is no hash matches no log.
        char check[kCommandSize];
        if (PlatQueryStringValue(scope.Root(), key, kLogCheckValueName, check, sizeof check)) {
            if (first && checkValues.GetSize() == 0) {
                first->key = key;
                first->check = check;
            }
            checkValues.Add(check);
        }
    }
    return found;
}

}  // namespace

void FindLogCheckValues(const char* logPath, CStringArray& checks, LogSealKey* first)
{
    // A user's key counts only for a log no machine key names: whoever can
    // write their own keys cannot vouch for a log the machine's keys name.
    if (!FindKeysNamingLog(CInstallScope::Machine(), logPath, &checks, first, nullptr))
        FindKeysNamingLog(CInstallScope::User(), logPath, &checks, first, nullptr);
}

CInstallScope FindLogScope(const char* logPath)
{
    CString key;
    if (FindKeysNamingLog(CInstallScope::Machine(), logPath, nullptr, nullptr, &key)) {
        char value[16];
        return PlatQueryStringValue(PlatRoot::Machine, key, CInstallScope::kScopeValueName, value, sizeof value) &&
                       strcmp(value, CInstallScope::kMachineScopeText) == 0
                   ? CInstallScope::AllUsers()
                   : CInstallScope::Machine();
    }
    return FindKeysNamingLog(CInstallScope::User(), logPath, nullptr, nullptr, &key) ? CInstallScope::User()
                                                                                     : CInstallScope::Machine();
}

int ReadCheckedLog(const char* logPath, CStringArray& lines, LogCheck* check, LogSealKey* seal)
{
    *check = LogCheck::Unchecked;
    CStringArray checks;
    FindLogCheckValues(logPath, checks, seal);
    FILE* file = PlatOpenFileDenyWrite(logPath);
    if (!file)
        return 0;
    if (checks.GetSize() > 0) {
        char hash[kLogCheckSize];
        int hashes = 0;
        for (int i = 0; i < checks.GetSize(); ++i)
            hashes += IsHash(checks[i]);
        *check = hashes > 0 && HashLogStream(file, hash) && fseek(file, 0, SEEK_SET) == 0 ? LogCheck::Changed
                                                                                         : LogCheck::Unverifiable;
        for (int i = 0; i < checks.GetSize() && *check == LogCheck::Changed; ++i) {
            if (VekEqualNoCase(checks[i], hash))
                *check = LogCheck::Matches;
        }
    }
    if (*check == LogCheck::Unchecked || *check == LogCheck::Matches)
        ReadLogLinesFrom(file, lines);
    fclose(file);
    return 1;
}
