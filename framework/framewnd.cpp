/*
 * Builds the top-level frame window on CWnd: it registers a window class, creates the window and
 * makes room for an optional tool bar and status bar. Both Create overloads pass a record made
 * from the object to CreateWindowExA, so that messages reach the object while creation still runs.
 * Afterwards m_hwnd and m_frameHwnd hold the same handle. GetClientRect and VekLayOutFrame share
 * the two bar pointers, where null means that the frame has no such bar. The default application
 * start and end create, show and delete one plain frame.
 */
#include "framework/framewnd.h"
#include "framework/Menu.h"
#include "framework/WinApp.h"
#include <new>
#include <stdlib.h>
#include <string.h>

static const char g_defaultTitle[] = "VEK Default Window";

CFrameWnd::CFrameWnd() : m_frameHwnd(nullptr), m_menu(nullptr), m_statusBar(nullptr), m_toolBar(nullptr)
{
}

// The bars are not deleted here, so whoever sets m_toolBar and m_statusBar keeps ownership of
// them.
CFrameWnd::~CFrameWnd() {}

int CFrameWnd::PreCreateWindow() { return 1; }

int CFrameWnd::MoveWindow(int x, int y, int width, int height)
{
    return CWnd::MoveWindow(x, y, width, height);
}

void CFrameWnd::GetWindowRect(CRect& rect) { CWnd::GetWindowRect(rect); }

void CFrameWnd::GetClientRect(CRect& rect)
{
    CWnd::GetClientRect(rect);
    // Only the bars' heights are used, so it does not matter where their rectangles lie. One extra
    // pixel is left under the tool bar: with a client area 300 high, a tool bar of 28 and a status
    // bar of 20 give top 29 and bottom 280.
    if (m_toolBar != nullptr) {
        CRect bar;
        m_toolBar->GetWindowRect(bar);
        rect.top += bar.Height() + 1;
    }
    if (m_statusBar != nullptr) {
        CRect bar;
        m_statusBar->GetWindowRect(bar);
        rect.bottom -= bar.Height();
    }
}

int CFrameWnd::ShowWindow(int showCommand) { return CWnd::ShowWindow(showCommand); }

void CFrameWnd::SetWindowTextA(const char* text) { CWnd::SetWindowTextA(text); }

CMenu* CFrameWnd::GetMenu()
{
    // The menu handle is read once, on the first successful call, so that call has to come after
    // Create.
    if (m_menu == nullptr) {
        m_menu = new (std::nothrow) CMenu;
        if (m_menu == nullptr) {
            VekAssertFailedLine("..\\framewnd", 609);
            return nullptr;
        }
        m_menu->Attach(::GetMenu(m_frameHwnd));
    }
    return m_menu;
}

// m_isFrame is set only by CFrameWnd::Create, so the window is a frame.
void VekLayOutFrame(CWnd* window)
{
    CFrameWnd* frame = static_cast<CFrameWnd*>(window);
    // Asks Win32 directly, because the frame's own GetClientRect already takes the bars off and
    // the layout needs the full area.
    RECT client = {0, 0, 0, 0};
    ::GetClientRect(frame->m_hwnd, &client);
    int cw = client.right - client.left;
    if (frame->m_toolBar != nullptr) {
        RECT bar = {0, 0, 0, 0};
        ::GetClientRect(frame->m_toolBar->m_hwnd, &bar);
        frame->m_toolBar->MoveWindow(0, 0, cw, bar.bottom - bar.top);
    }
    if (frame->m_statusBar != nullptr) {
        RECT bar = {0, 0, 0, 0};
        ::GetClientRect(frame->m_statusBar->m_hwnd, &bar);
        // The height is kept and only the width follows the frame: with a client bottom of 300, a
        // bar 20 high goes to y 280.
        int h = bar.bottom - bar.top;
        frame->m_statusBar->MoveWindow(0, client.bottom - h, cw, h);
    }
}

// Registers the frame's class; when it exists already the call fails, which
// is fine.
static void RegisterFrameClass(const char* className, HICON icon)
{
    WNDCLASSA wc;
    memset(&wc, 0, sizeof wc);
    wc.lpfnWndProc = VekWindowProc;
    wc.cbWndExtra = 4;
    wc.hInstance = VekGetInstance();
    // An existing class keeps the icon of its first registration, whatever a later frame passes.
    wc.hIcon = icon;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_MENU + 1);
    wc.lpszClassName = className;
    ::RegisterClassA(&wc);
}

int CFrameWnd::Create(int x, int y, int width, int height, const char* title, UINT resourceId)
{
    m_isFrame = 1;
    // The record can live on the stack, since the creation messages that carry it are sent before
    // CreateWindowExA returns.
    VEK_CREATE_RECORD record;
    VekMakeCreateRecord(record, this);
    HINSTANCE instance = VekGetInstance();
    LPCSTR resource = MAKEINTRESOURCEA(resourceId & 0xFFFF);
    RegisterFrameClass("VEK_WINDOW", ::LoadIconA(instance, resource));
    HMENU menu = ::LoadMenuA(instance, resource);
    m_frameHwnd = ::CreateWindowExA(0, "VEK_WINDOW", title != nullptr ? title : g_defaultTitle,
                                    WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr, menu,
                                    instance, &record);
    // The creation message bound m_hwnd; a refused creation leaves none.
    m_hwnd = m_frameHwnd;
    return m_frameHwnd != nullptr;
}

int CFrameWnd::Create(const char* className, const char* title, DWORD style, int x, int y,
                      int width, int height, CWnd*, const char* menuName, DWORD exStyle, void*)
{
    m_isFrame = 1;
    VEK_CREATE_RECORD record;
    VekMakeCreateRecord(record, this);
    HINSTANCE instance = VekGetInstance();
    if (className == nullptr)
        className = "VEK_WINDOW";
    RegisterFrameClass(className, ::LoadIconA(instance, MAKEINTRESOURCEA(1)));
    HMENU menu = nullptr;
    if (menuName != nullptr)
        menu = ::LoadMenuA(instance, MAKEINTRESOURCEA(atoi(menuName) & 0xFFFF));
    m_frameHwnd = ::CreateWindowExA(exStyle, className, title != nullptr ? title : g_defaultTitle,
                                    style, x, y, width, height, nullptr, menu, instance, &record);
    m_hwnd = m_frameHwnd;
    return m_frameHwnd != nullptr;
}

void CFrameWnd::SetMessageText(const char* text)
{
    if (m_statusBar != nullptr)
        m_statusBar->SetWindowTextA(text);
}

void CFrameWnd::SetMessageText(UINT stringId)
{
    if (m_statusBar == nullptr)
        return;
    char text[kRowBufferSize];
    text[0] = 0;
    ::LoadStringA(VekGetInstance(), stringId, text, sizeof text);
    m_statusBar->SetWindowTextA(text);
}

// The default application start: a 420 x 300 frame at (100, 100) with icon
// and menu 256, shown.
int CWinApp::InitInstance()
{
    CFrameWnd* frame = new (std::nothrow) CFrameWnd;
    m_mainWindow = frame;
    if (frame != nullptr) {
        frame->Create(100, 100, 420, 300, nullptr, 256);
        frame->ShowWindow(SW_SHOW);
    }
    return 1;
}

// The default application end: the main window object goes with it.
void CWinApp::ExitInstance()
{
    if (m_mainWindow != nullptr)
        delete m_mainWindow;
}
