#include "framework/WinApp.h"
#include "framework/Format.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static CWinApp* g_app = nullptr;

CWinApp* VekGetWinApp() { return g_app; }
CWinApp* VekGetApp() { return g_app; }
CWinApp* AfxGetApp() { return g_app; }

HINSTANCE VekGetInstance()
{
    if (g_app != nullptr && g_app->m_instance != nullptr)
        return g_app->m_instance;
    return ::GetModuleHandleA(nullptr);
}

CWinApp::CWinApp(const char* appName)
    : m_showCommand(SW_SHOW), m_instance(nullptr), m_appName(appName), m_exeName(nullptr),
      m_profileName(nullptr), m_commandLine(nullptr), m_mainWindow(nullptr), m_exitCode(0)
{
    memset(&m_message, 0, sizeof m_message);
    g_app = this;
}

// The path texts belong to the start-up routine, which frees them.
CWinApp::~CWinApp() {}

void CWinApp::Run()
{
    while (::GetMessageA(&m_message, nullptr, 0, 0)) {
        ::TranslateMessage(&m_message);
        ::DispatchMessageA(&m_message);
    }
}

// InitInstance and ExitInstance, which make and delete the main frame, are
// defined with CFrameWnd (framewnd.cpp).

// The private-profile functions are in WinAppProfile.cpp, an object of
// their own, so that a program that never calls them imports none of the
// profile calls.

// A heap copy of text followed by suffix; null when it cannot be allocated.
static char* CopyText(const char* text, const char* suffix)
{
    size_t n = strlen(text), m = strlen(suffix);
    char* copy = (char*)malloc(n + m + 1);
    if (copy != nullptr) {
        memcpy(copy, text, n);
        memcpy(copy + n, suffix, m + 1);
    }
    return copy;
}

static int EndsWithExe(const char* path, size_t n)
{
    static const char exe[] = ".exe";
    if (n < 4)
        return 0;
    for (size_t i = 0; i < 4; ++i) {
        char c = path[n - 4 + i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        if (c != exe[i])
            return 0;
    }
    return 1;
}

// comctl32 is not one of the DLLs Windows always takes from the system
// directory, so it is not imported: a program that imported it would get a
// comctl32.dll lying beside it from the loader, before any of its code ran.
// Loaded here, after WinMain has restricted the search, and never freed (the
// controls' window classes live in it).
static void InitCommonControlsAtRunTime()
{
    HMODULE comctl = ::LoadLibraryA("comctl32.dll");
    if (comctl == nullptr)
        return;
    typedef void(WINAPI * InitCommonControlsFn)();
    InitCommonControlsFn init = (InitCommonControlsFn)(void*)::GetProcAddress(comctl, "InitCommonControls");
    if (init != nullptr)
        init();
}

int VekStartup(CWinApp* app, HINSTANCE instance, const char* modulePath, char* commandLine,
               int showCommand)
{
    // A program that defines no application object has nothing to run.
    if (app == nullptr)
        return 0;
    InitCommonControlsAtRunTime();
    // The runtime's own limit may already be higher; never lower it.
    if (_getmaxstdio() < 150)
        _setmaxstdio(150);

    char path[kModulePathSize];
    if (modulePath != nullptr) {
        VekCopyText(path, sizeof path, modulePath);
    } else {
        DWORD n = ::GetModuleFileNameA(instance, path, sizeof path);
        if (n >= sizeof path)
            n = sizeof path - 1;
        path[n] = 0;
    }
    size_t length = strlen(path);
    if (EndsWithExe(path, length))
        path[length -= 4] = 0;

    char* exeName = CopyText(path, "");
    if (exeName != nullptr)
        app->m_exeName = exeName;

    char* madeAppName = nullptr;
    if (app->m_appName == nullptr) {
        const char* name = path;
        for (const char* p = path; *p; ++p) {
            if (*p == ':' || *p == '\\' || *p == '/')
                name = p + 1;
        }
        madeAppName = CopyText(name, "");
        if (madeAppName != nullptr)
            app->m_appName = madeAppName;
    }

    char* profileName = CopyText(path, ".ini");
    if (profileName != nullptr)
        app->m_profileName = profileName;

    app->m_instance = instance;
    app->m_showCommand = showCommand;
    app->m_commandLine = commandLine;

    if (app->InitInstance() == 1) {
        app->Run();
        app->ExitInstance();
    }

    // Nothing may keep pointing at the texts once they are freed.
    if (exeName != nullptr && app->m_exeName == exeName)
        app->m_exeName = nullptr;
    if (profileName != nullptr && app->m_profileName == profileName)
        app->m_profileName = nullptr;
    if (madeAppName != nullptr && app->m_appName == madeAppName)
        app->m_appName = nullptr;
    free(exeName);
    free(profileName);
    free(madeAppName);
    return app->m_exitCode;
}

void VekAssertFailedLine(const char* file, int line)
{
    static const char unknown[] = "<unknown application>";
    CWinApp* app = g_app;
    const char* name = unknown;
    if (app != nullptr) {
        if (app->m_appName == nullptr)
            app->m_appName = unknown;
        name = app->m_appName;
    }
    // The report keeps kShortTextLimit characters.
    char text[1025];
    VekFormat(text, sizeof text, "%s: File: %s, Line %d", name, file != nullptr ? file : "", line);
    text[kShortTextLimit] = 0;
    int answer = ::MessageBoxA(nullptr, text, "Assertion failed!", MB_ICONERROR | MB_ABORTRETRYIGNORE);
    if (answer == IDRETRY || answer == IDIGNORE)
        return;
    ::PostQuitMessage(0);
}
