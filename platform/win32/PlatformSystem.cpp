// System directories, the registry and Sleep on Win32.
#include "platform/Platform.h"

#include "framework/Format.h"

#include <stdlib.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>
#include <string.h>

namespace {

// The largest registry text we ever ask for (the Programs folder, 260 bytes).
const int kValueLimit = 512;

// Any root other than User, not just Machine, selects HKEY_LOCAL_MACHINE.
HKEY RootKey(PlatRoot root)
{
    return root == PlatRoot::User ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// Reads a string value into buffer (size bytes). 0 when the key or value is
// missing, is not a text, or does not fit with its zero byte.
int QueryStringValue(PlatRoot root, const char* subkey, const char* name, char* buffer, int size)
{
    if (size <= 0)
        return 0;
    HKEY key;
    if (RegOpenKeyExA(RootKey(root), subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    // Read into our own buffer first: a value that does not fit must leave
    // the caller's text as it was.
    char value[kValueLimit + 1];
    DWORD type = 0;
    // One byte less than value holds: a text that fills all 512 bytes still leaves value[512] for
    // the zero byte added below.
    DWORD length = kValueLimit;
    const LONG result = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(value), &length);
    RegCloseKey(key);
    // A REG_EXPAND_SZ is taken as stored, so variables such as %SystemRoot% reach the caller
    // unexpanded.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || length > kValueLimit)
        return 0;
    value[length] = 0;   // a stored value need not carry its zero byte
    // The text ends at its first zero byte, so the size check counts only what is copied, not the
    // stored length.
    const size_t textLength = strlen(value);
    if (textLength + 1 > static_cast<size_t>(size))
        return 0;
    memcpy(buffer, value, textLength + 1);
    return 1;
}

// GetWindowsDirectoryA and GetSystemDirectoryA report the needed size when
// the buffer is too small.
int FitsDirectory(UINT length, int size)
{
    // On success the calls report the length without the zero byte, otherwise the needed size with
    // it. For "C:\Windows" (10 characters) a size of 11 gets 10 and fits; a size of 10 gets 11 and
    // fails.
    return length > 0 && length < static_cast<UINT>(size) ? 1 : 0;
}

}  // namespace

int PlatGetWindowsDirectory(char* buffer, int size)
{
    // The size is tested first because a negative one would become a huge unsigned size in the
    // call.
    return size > 0 && FitsDirectory(GetWindowsDirectoryA(buffer, size), size);
}

int PlatGetSystemDirectory(char* buffer, int size)
{
    return size > 0 && FitsDirectory(GetSystemDirectoryA(buffer, size), size);
}

int PlatGetProgramFilesDir(char* buffer, int size)
{
    return QueryStringValue(PlatRoot::Machine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir",
                            buffer, size);
}

int PlatGetProgramsFolder(char* buffer, int size)
{
    return QueryStringValue(PlatRoot::User, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                            "Programs", buffer, size);
}

int PlatGetCommonProgramsFolder(char* buffer, int size)
{
    char path[MAX_PATH];
    // Only S_OK counts: S_FALSE, which is a success code too, means that the folder does not
    // exist.
    if (SHGetFolderPathA(NULL, CSIDL_COMMON_PROGRAMS, NULL, SHGFP_TYPE_CURRENT, path) != S_OK)
        return 0;
    const size_t length = strlen(path);
    if (size <= 0 || length + 1 > static_cast<size_t>(size))
        return 0;
    memcpy(buffer, path, length + 1);
    return 1;
}

// Asks for the known folder first and, when any step of that fails, builds the path as "Programs"
// below the local application data folder. The fallback does not check that the folder exists.
int PlatGetUserProgramFilesDir(char* buffer, int size)
{
    if (size <= 0)
        return 0;
    // Windows 7 and later know the folder by id; the call is looked up, as
    // older systems' shell32 lacks it. Its text is freed by ole32, which the
    // programs never import (see PlatformShellLink.cpp).
    typedef HRESULT(WINAPI * KnownFolderPath)(REFGUID, DWORD, HANDLE, PWSTR*);
    typedef void(WINAPI * TaskMemFree)(LPVOID);
    static const GUID kUserProgramFiles = {0x5cd7aee2, 0x2219, 0x4a67, {0xb8, 0x5d, 0x6c, 0x9c, 0xe1, 0x56, 0x60, 0xcb}};
    // shell32 is already loaded, as this file calls it directly, so its module handle is enough
    // and no library search takes place.
    const KnownFolderPath known = reinterpret_cast<KnownFolderPath>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("shell32.dll"), "SHGetKnownFolderPath")));
    HMODULE ole = known ? LoadLibraryA("ole32.dll") : NULL;
    const TaskMemFree release =
        ole ? reinterpret_cast<TaskMemFree>(reinterpret_cast<void*>(GetProcAddress(ole, "CoTaskMemFree"))) : NULL;
    PWSTR wide = NULL;
    // release is set only when known was found, so this one test covers both pointers. Without a
    // way to free the text, the call is not made at all.
    if (release && known(kUserProgramFiles, 0, NULL, &wide) == S_OK) {
        const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, buffer, size, NULL, NULL);
        release(wide);
        // A path that does not fit or cannot be converted gives 0 here and goes on to the
        // fallback, which overwrites whatever was left in buffer.
        if (n > 0)
            return 1;
    }
    char path[MAX_PATH];
    if (SHGetFolderPathA(NULL, CSIDL_LOCAL_APPDATA, NULL, SHGFP_TYPE_CURRENT, path) != S_OK)
        return 0;
    const size_t length = strlen(path);
    // sizeof counts the literal's zero byte: 9 characters and 1 make 10, so a base path of 30
    // characters needs a size of at least 40.
    if (length + sizeof "\\Programs" > static_cast<size_t>(size))
        return 0;
    memcpy(buffer, path, length);
    memcpy(buffer + length, "\\Programs", sizeof "\\Programs");
    return 1;
}

// Set for the program PlatRunElevated starts: where the system gave it no
// more rights than its parent (a system without elevation), it must not ask
// again, or it would start itself forever.
const char kElevatedVariable[] = "ONDRIX_ELEVATED";

// Answers whether asking for elevation is pointless, not strictly whether the process has more
// rights: the marker variable, an unreadable token and a system without elevation all give 1.
int PlatIsElevated()
{
    char asked[4];
    // Any non-empty value counts. One too long for asked still returns its needed size, which is
    // above 0.
    if (GetEnvironmentVariableA(kElevatedVariable, asked, sizeof asked) > 0)
        return 1;
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return 1;
    TOKEN_ELEVATION elevation;
    DWORD length = 0;
    const BOOL known = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length);
    CloseHandle(token);
    // A system without the class has no elevation to ask for.
    return !known || elevation.TokenIsElevated != 0;
}

// Starts this same program again with the "runas" verb and blocks until it ends. Returns 0, with
// *exitCode untouched, when no process was started, which includes a refused prompt.
int PlatRunElevated(const char* parameters, uint32_t* exitCode)
{
    char self[MAX_PATH];
    // A return equal to the buffer's size means that the path was cut off, and a cut path must not
    // be started.
    const DWORD n = GetModuleFileNameA(NULL, self, sizeof self);
    if (n == 0 || n >= sizeof self)
        return 0;
    SHELLEXECUTEINFOA run;
    memset(&run, 0, sizeof run);
    run.cbSize = sizeof run;
    // NOCLOSEPROCESS hands back the process handle to wait on, NOASYNC finishes the start before
    // the call returns, and FLAG_NO_UI leaves error reporting to the caller.
    run.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    run.lpVerb = "runas";
    run.lpFile = self;
    run.lpParameters = parameters;
    run.nShow = SW_SHOWNORMAL;
    // Set only around the start: a child that inherits this environment sees it, while
    // PlatIsElevated in this process does not once it is removed below.
    SetEnvironmentVariableA(kElevatedVariable, "1");
    const BOOL started = ShellExecuteExA(&run);
    SetEnvironmentVariableA(kElevatedVariable, NULL);
    if (!started || run.hProcess == NULL)
        return 0;
    WaitForSingleObject(run.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(run.hProcess, &code);
    CloseHandle(run.hProcess);
    *exitCode = code;
    return 1;
}

// Opens the key when it exists already. The caller owns the handle and ends it with PlatCloseKey;
// 0 means failure, which the setters and PlatCloseKey accept, so a caller may test only the
// results of its writes.
PlatKey PlatCreateKey(PlatRoot root, const char* subkey)
{
    HKEY key;
    PlatChange();
    if (RegCreateKeyA(RootKey(root), subkey, &key) != ERROR_SUCCESS)
        return 0;
    return reinterpret_cast<PlatKey>(key);
}

// Never creates the key, and the handle may only set and delete values, not read them.
PlatKey PlatOpenKey(PlatRoot root, const char* subkey)
{
    HKEY key;
    if (RegOpenKeyExA(RootKey(root), subkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    return reinterpret_cast<PlatKey>(key);
}

int PlatSetStringValue(PlatKey key, const char* name, const char* value)
{
    if (!key)
        return 0;
    PlatChange();
    // The size of a REG_SZ includes its zero byte.
    const DWORD size = static_cast<DWORD>(strlen(value) + 1);
    return RegSetValueExA(reinterpret_cast<HKEY>(key), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), size) ==
                   ERROR_SUCCESS
               ? 1
               : 0;
}

int PlatSetDwordValue(PlatKey key, const char* name, uint32_t value)
{
    if (!key)
        return 0;
    PlatChange();
    const DWORD data = value;
    return RegSetValueExA(reinterpret_cast<HKEY>(key), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                          sizeof data) == ERROR_SUCCESS
               ? 1
               : 0;
}

// Writes into an existing key only; a missing one gives 0. The result is that of the write,
// whether or not the flush succeeds.
int PlatWriteStringValue(PlatRoot root, const char* subkey, const char* name, const char* value, int flush)
{
    HKEY key;
    if (RegOpenKeyExA(RootKey(root), subkey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    const int written = PlatSetStringValue(key, name, value);
    if (flush)
        RegFlushKey(key);
    RegCloseKey(key);
    return written;
}

void PlatCloseKey(PlatKey key)
{
    if (key)
        RegCloseKey(reinterpret_cast<HKEY>(key));
}

// RegDeleteKeyA refuses a key that still has subkeys, so a tree must be deleted from its leaves
// upwards.
int PlatDeleteKey(PlatRoot root, const char* subkey)
{
    PlatChange();
    return RegDeleteKeyA(RootKey(root), subkey) == ERROR_SUCCESS ? 1 : 0;
}

int PlatDeleteValue(PlatKey key, const char* name)
{
    if (!key)
        return 0;
    return RegDeleteValueA(reinterpret_cast<HKEY>(key), name) == ERROR_SUCCESS ? 1 : 0;
}

// Opens the key anew for each call, so no state is kept between indexes. Deleting a subkey moves
// the later ones down: a loop that deletes as it goes should ask for index 0 again or count
// downwards. 0 means the end, but also a name that does not fit.
int PlatEnumSubkey(PlatRoot root, const char* subkey, int index, char* name, int size)
{
    if (size <= 0 || index < 0)
        return 0;
    HKEY key;
    if (RegOpenKeyExA(RootKey(root), subkey, 0, KEY_ENUMERATE_SUB_KEYS, &key) != ERROR_SUCCESS)
        return 0;
    DWORD length = static_cast<DWORD>(size);
    const LONG result = RegEnumKeyExA(key, static_cast<DWORD>(index), name, &length, NULL, NULL, NULL, NULL);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? 1 : 0;
}

int PlatQueryStringValue(PlatRoot root, const char* subkey, const char* name, char* buffer, int size)
{
    return QueryStringValue(root, subkey, name, buffer, size);
}

int PlatQueryDwordValue(PlatRoot root, const char* subkey, const char* name, uint32_t* value)
{
    HKEY key;
    if (RegOpenKeyExA(RootKey(root), subkey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD type = 0, data = 0, length = sizeof data;
    const LONG result = RegQueryValueExA(key, name, NULL, &type, reinterpret_cast<BYTE*>(&data), &length);
    RegCloseKey(key);
    // Type and length must both match, so that *value changes only for a whole 32-bit number.
    if (result != ERROR_SUCCESS || type != REG_DWORD || length != sizeof data)
        return 0;
    *value = data;
    return 1;
}

void PlatSleep(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

int PlatRunsUtf8()
{
    return GetACP() == CP_UTF8;
}

// Converts by way of UTF-16 and returns the length without the zero byte, or -1 with an empty out
// when the text is invalid, does not fit or has a character the ANSI code page lacks. An empty
// text gives 0, so callers must tell 0 from -1. out needs room for at least one byte.
int PlatUtf8ToAnsi(const char* in, char* out, int size)
{
    out[0] = 0;
    // Measures first, zero byte included, and refuses malformed UTF-8 here, so the second pass
    // needs no such flag.
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, in, -1, NULL, 0);
    wchar_t* wide = units > 0 ? static_cast<wchar_t*>(malloc(units * sizeof(wchar_t))) : NULL;
    BOOL lost = FALSE;
    // Without WC_NO_BEST_FIT_CHARS a missing character could turn into a similar one without
    // setting lost, and a path would name another file.
    int n = wide != NULL && MultiByteToWideChar(CP_UTF8, 0, in, -1, wide, units) == units
                ? WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, out, size, NULL, &lost)
                : 0;
    free(wide);
    // A failed conversion may have written part of the text, so out is emptied again.
    if (n <= 0 || lost) {
        out[0] = 0;
        return -1;
    }
    return n - 1;
}

void PlatWriteStandardError(const char* text)
{
    // Without a standard error handle (null or invalid) the write just fails.
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(strlen(text)), &written, NULL);
}

int PlatLastErrorText(char* buffer, int size)
{
    // Read before anything else, since a later call could replace the thread's error code.
    const DWORD error = GetLastError();
    buffer[0] = 0;
    if (error == ERROR_SUCCESS)
        return 0;
    // System messages may hold inserts such as %1; none are supplied here, so they must be left
    // alone.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, buffer,
                             static_cast<DWORD>(size), NULL);
    // System messages end with a line break, which is cut so that the text can stand inside a
    // line.
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r' || buffer[n - 1] == ' '))
        n--;
    // No message for the code, or nothing but blanks: the number stands in, as in "error 5".
    if (n == 0)
        VekFormat(buffer, size, "error %lu", error);
    else
        buffer[n] = 0;
    return 1;
}

void PlatGetLocalDate(int* year, int* month, int* day)
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    *year = now.wYear;
    *month = now.wMonth;
    *day = now.wDay;
}
