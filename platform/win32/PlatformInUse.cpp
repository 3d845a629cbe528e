// Files held by other processes on Win32: the probe, the deletion at restart
// and the Restart Manager. rstrtmgr.dll is loaded when first needed: it is
// not on every system we run on, and the programs import only what always is.
#include "platform/Platform.h"

#include "framework/Ascii.h"

#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <restartmanager.h>

namespace {

typedef DWORD(WINAPI* StartSessionFn)(DWORD*, DWORD, WCHAR*);
typedef DWORD(WINAPI* RegisterFn)(DWORD, UINT, LPCWSTR*, UINT, RM_UNIQUE_PROCESS*, UINT, LPCWSTR*);
typedef DWORD(WINAPI* GetListFn)(DWORD, UINT*, UINT*, RM_PROCESS_INFO*, DWORD*);
typedef DWORD(WINAPI* ShutdownFn)(DWORD, ULONG, RM_WRITE_STATUS_CALLBACK);
typedef DWORD(WINAPI* RestartFn)(DWORD, DWORD, RM_WRITE_STATUS_CALLBACK);
typedef DWORD(WINAPI* EndSessionFn)(DWORD);

struct RestartManager
{
    StartSessionFn start;
    RegisterFn registerFiles;
    GetListFn getList;
    ShutdownFn shutdown;
    RestartFn restart;
    EndSessionFn end;
};

// The functions, in the order of RestartManager's members.
const char* const kRmNames[] = {"RmStartSession", "RmRegisterResources", "RmGetList",
                                "RmShutdown", "RmRestart", "RmEndSession"};

// Null when the system has no Restart Manager.
const RestartManager* LoadRestartManager()
{
    static RestartManager rm;
    static int loaded = -1;
    if (loaded < 0) {
        loaded = 0;
        HMODULE module = LoadLibraryA("rstrtmgr.dll");
        FARPROC* slot = reinterpret_cast<FARPROC*>(&rm);
        for (int i = 0; module && i < 6; ++i)
            if ((slot[i] = GetProcAddress(module, kRmNames[i])) == NULL)
                module = NULL;
        loaded = module != NULL;
    }
    return loaded ? &rm : NULL;
}

// The session that closed applications, kept for their restart; ~0 none.
DWORD g_closedSession = ~0u;

// A session with the files registered (their names made wide; at most
// kRmFiles of them); ~0 on failure.
const int kRmFiles = 16;
DWORD OpenSession(const RestartManager& rm, const char* const* paths, int count)
{
    DWORD session;
    WCHAR key[CCH_RM_SESSION_KEY + 1];
    WCHAR wide[kRmFiles][MAX_PATH];
    LPCWSTR names[kRmFiles];
    if (count > kRmFiles)
        count = kRmFiles;
    for (int i = 0; i < count; ++i) {
        names[i] = wide[i];
        if (MultiByteToWideChar(CP_ACP, 0, paths[i], -1, wide[i], MAX_PATH) <= 0)
            return ~0u;
    }
    if (count <= 0 || rm.start(&session, 0, key) != ERROR_SUCCESS)
        return ~0u;
    if (rm.registerFiles(session, count, names, 0, NULL, 0, NULL) == ERROR_SUCCESS)
        return session;
    rm.end(session);
    return ~0u;
}

}  // namespace

int PlatFileInUse(const char* path)
{
    const DWORD everyone = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileA(path, DELETE, everyone, NULL, OPEN_EXISTING, 0, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? kFileHeld : kFileFree;
    CloseHandle(handle);
    // OPEN_EXISTING and no byte written: the file stays as it is.
    handle = CreateFileA(path, GENERIC_WRITE, everyone, NULL, OPEN_EXISTING, 0, NULL);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? kFileHeldRenamable : kFileFree;
    CloseHandle(handle);
    return kFileFree;
}

int PlatDeleteAtRestart(const char* path)
{
    PlatChange();
    return MoveFileExA(path, NULL, MOVEFILE_DELAY_UNTIL_REBOOT) ? 1 : 0;
}

int PlatKeepAtRestart(const char* path)
{
    static const char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";
    static const char kPending[] = "PendingFileRenameOperations";
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSessionManager, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    int kept = 0;
    DWORD type = 0, size = 0;
    char* list = nullptr;
    if (RegQueryValueExA(key, kPending, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_MULTI_SZ &&
        (list = static_cast<char*>(malloc(size + 2))) != nullptr &&
        RegQueryValueExA(key, kPending, nullptr, &type, reinterpret_cast<BYTE*>(list), &size) == ERROR_SUCCESS) {
        // Pairs of names, the first with "\??\" in front; an empty second
        // one is a deletion. Two NULs behind what was read end the last pair
        // whatever the value held.
        list[size] = list[size + 1] = 0;
        const char* const end = list + size;
        char* out = list;
        for (const char* in = list; in < end && *in;) {
            const char* source = in;
            const size_t sourceLength = strlen(source) + 1;
            const char* target = source + sourceLength;
            const size_t targetLength = target < end ? strlen(target) + 1 : 0;
            in = target + targetLength;
            const char* name = strncmp(source, "\\??\\", 4) == 0 ? source + 4 : source;
            if (targetLength <= 1 && VekEqualNoCase(name, path)) {
                kept = 1;
                continue;
            }
            memmove(out, source, static_cast<size_t>(in - source));
            out += in - source;
        }
        if (kept) {
            PlatChange();
            *out = 0;
            if (out == list)
                RegDeleteValueA(key, kPending);
            else
                RegSetValueExA(key, kPending, 0, REG_MULTI_SZ, reinterpret_cast<BYTE*>(list),
                               static_cast<DWORD>(out - list + 1));
        }
    }
    free(list);
    RegCloseKey(key);
    return kept;
}

int PlatListHolders(const char* const* paths, int count, char* names, int size, int* closable)
{
    *closable = 0;
    names[0] = 0;
    const RestartManager* rm = LoadRestartManager();
    const DWORD session = rm ? OpenSession(*rm, paths, count) : ~0u;
    if (session == ~0u)
        return -1;
    RM_PROCESS_INFO info[16];
    UINT needed = 0, got = 16;
    DWORD reasons = 0;
    const DWORD result = rm->getList(session, &needed, &got, info, &reasons);
    rm->end(session);
    if ((result != ERROR_SUCCESS && result != ERROR_MORE_DATA) || got > 16)
        return -1;
    int all = reasons == RmRebootReasonNone && result == ERROR_SUCCESS;
    int at = 0;
    for (UINT i = 0; i < got; ++i) {
        all &= info[i].ApplicationType != RmCritical && info[i].ApplicationType != RmUnknownApp;
        char name[2 * CCH_RM_MAX_APP_NAME + 2];
        const int length = WideCharToMultiByte(CP_ACP, 0, info[i].strAppName, -1, name, sizeof name, NULL, NULL);
        if (length <= 1 || at + length + 2 > size)
            continue;
        strcpy(names + at, name);
        at += length - 1;
        strcpy(names + at, "\r\n");
        at += 2;
    }
    *closable = all && got > 0;
    return static_cast<int>(needed > got ? needed : got);
}

int PlatCloseHolders(const char* const* paths, int count)
{
    const RestartManager* rm = LoadRestartManager();
    const DWORD session = rm ? OpenSession(*rm, paths, count) : ~0u;
    if (session == ~0u)
        return 0;
    // No RmForceShutdown: an application that will not close keeps running.
    if (rm->shutdown(session, 0, NULL) != ERROR_SUCCESS) {
        rm->end(session);
        return 0;
    }
    if (g_closedSession != ~0u)
        rm->end(g_closedSession);
    g_closedSession = session;
    return 1;
}

void PlatRestartHolders()
{
    const RestartManager* rm = LoadRestartManager();
    if (!rm || g_closedSession == ~0u)
        return;
    rm->restart(g_closedSession, 0, NULL);
    rm->end(g_closedSession);
    g_closedSession = ~0u;
}
