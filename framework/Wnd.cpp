/*
 * Binds C++ objects to platform windows and forwards their operations to the Win32 calls. A
 * window's user-data slot leads to its object and m_hwnd leads back; VekWindowProc relies on the
 * slot, which Bind or SubclassWindow must fill first. From there a message goes to the cases
 * treated in the procedure itself, then to the object's map through ProcessMessageMap, then, for
 * control colours and owner drawing, to the control concerned, and last to a default answer.
 * Attach fills m_hwnd alone, which is enough for the forwarding operations but brings no messages.
 */
#include "framework/Wnd.h"
#include "framework/WinApp.h"
#include "framework/DC.h"
#include "framework/Font.h"
#include "framework/Ascii.h"
#include <commctrl.h>
#include <new>
#include <stdlib.h>
#include <string.h>

// CWnd's own map is empty and has no base; CWnd::GetMessageMap still answers
// null, so a plain window has no map at all.
const VEK_MSGMAP_ENTRY CWnd::_messageEntries[] = {
    { 0, 0, 0, 0, 0, static_cast<VEK_PMSG>(nullptr) }
};
const VEK_MSGMAP CWnd::_messageMap = { nullptr, &CWnd::_messageEntries[0] };

// External although const, because Wnd.h declares it extern; without that include it would be
// private to this file and other users would not link.
const char kVekTabControlClass[] = "SysTabControl32";

// The control-colour message of 16-bit Windows, still reflected.
static const UINT VEK_WM_CTLCOLOR = 0x0019;

// The text that tooltips ask for; valid until the next request of any window.
static char g_tooltipText[kShortTextSize];

CWnd::CWnd()
    : m_hwnd(nullptr), m_bkColor(0), m_textColor(0), m_prevWndProc(nullptr), m_isFrame(0),
      m_isDialog(0), m_parentWrapper(nullptr), m_parentHwnd(nullptr)
{
}

CWnd::~CWnd()
{
    // Unbind a window that still names us, so that no late message reaches
    // a deleted object. A handle that is no window any more reads 0.
    if (m_hwnd != nullptr && ::GetWindowLongPtrA(m_hwnd, GWLP_USERDATA) == (LONG_PTR)this) {
        ::SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, 0);
        // The old procedure goes back only while ours is still the installed one. If something
        // else has subclassed the window since, its procedure stays, as overwriting it would cut
        // it out of the chain.
        if (m_prevWndProc != nullptr
            && ::GetWindowLongPtrA(m_hwnd, GWLP_WNDPROC) == (LONG_PTR)VekWindowProc)
            ::SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, (LONG_PTR)m_prevWndProc);
    }
}

int CWnd::Create(const char* className, const char* windowName, DWORD style, int x, int y,
                 int width, int height, CWnd* parent, UINT id, void* param)
{
    HINSTANCE instance = VekGetInstance();
    if (className == nullptr)
        className = "VEK_WINDOW";
    WNDCLASSA wc;
    // The class is registered only when the lookup fails, so a second window of the same class
    // reuses the first registration.
    if (!::GetClassInfoA(instance, className, &wc)) {
        memset(&wc, 0, sizeof wc);
        wc.lpfnWndProc = VekWindowProc;
        wc.cbWndExtra = 4;
        wc.hInstance = instance;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        // A system colour is passed as its index plus one, so that index 0 is not taken for no
        // brush.
        wc.hbrBackground = (HBRUSH)(COLOR_MENU + 1);
        wc.lpszClassName = className;
        ::RegisterClassA(&wc);
    }
    // With a creation record in param, the creation message has already set m_hwnd through Bind
    // before this call returns, so OnCreate can use the handle. If creation fails, the null result
    // overwrites it.
    m_hwnd = ::CreateWindowExA(0, className, windowName, style, x, y, width, height,
                               parent != nullptr ? parent->m_hwnd : nullptr,
                               (HMENU)(UINT_PTR)id, instance, param);
    return m_hwnd != nullptr;
}

int CWnd::PreCreateWindow() { return 1; }

// The user-data slot is not touched, so the destructor leaves a merely attached window as it is.
int CWnd::Attach(HWND hwnd)
{
    m_hwnd = hwnd;
    return 1;
}

HWND CWnd::Detach()
{
    HWND hwnd = m_hwnd;
    m_hwnd = nullptr;
    return hwnd;
}

void CWnd::SubclassWindow(HWND hwnd)
{
    m_hwnd = hwnd;
    if (hwnd == nullptr)
        return;
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)this);
    // The old procedure must be read before it is replaced, and the slot above is filled first so
    // that the first message through VekWindowProc finds the object. Subclass a window once only:
    // a second time this would store VekWindowProc itself, and unhandled messages would call it
    // without end.
    m_prevWndProc = (WNDPROC)::GetWindowLongPtrA(hwnd, GWLP_WNDPROC);
    ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)VekWindowProc);
}

HWND CWnd::UnsubclassWindow()
{
    HWND hwnd = m_hwnd;
    // A null m_prevWndProc marks a window that was not subclassed; its binding and m_hwnd then
    // stay as they are.
    if (m_prevWndProc != nullptr) {
        ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)m_prevWndProc);
        m_prevWndProc = nullptr;
        m_hwnd = nullptr;
    }
    return hwnd;
}

int CWnd::IsWindowEnabled() { return ::IsWindowEnabled(m_hwnd); }

// The result is the platform's: nonzero when the window was disabled before, not when the call
// succeeded.
int CWnd::EnableWindow(int enable) { return ::EnableWindow(m_hwnd, enable); }

HWND CWnd::SetFocus() { return ::SetFocus(m_hwnd); }

void CWnd::SetTextColor(COLORREF colour) { m_textColor = colour; }

void CWnd::SetBkColor(COLORREF colour) { m_bkColor = colour; }

// 1 when the parent of hwnd is a tab control.
static int ParentIsTabControl(HWND hwnd)
{
    char className[kShortTextSize];
    HWND parent = ::GetParent(hwnd);
    if (parent == nullptr || !::GetClassNameA(parent, className, sizeof className))
        return 0;
    return VekEqualNoCase(className, kVekTabControlClass);
}

int CWnd::MoveWindow(int x, int y, int width, int height)
{
    if (m_hwnd == nullptr)
        return 0;
    // Shifts page coordinates past the tab control's border and tab row: (0, 0) becomes (4, 24).
    if (ParentIsTabControl(m_hwnd)) {
        x += 4;
        y += 24;
    }
    return ::MoveWindow(m_hwnd, x, y, width, height, TRUE);
}

int CWnd::SetWindowPos(CWnd* insertAfter, int x, int y, int width, int height, UINT flags)
{
    // A window without a parent is measured from the bottom of the primary
    // screen, the desktop window's client area.
    HWND parent = ::GetParent(m_hwnd);
    RECT client = {0, 0, 0, 0};
    if (parent != nullptr)
        ::GetClientRect(parent, &client);
    else
        client.bottom = ::GetSystemMetrics(SM_CYSCREEN);
    // Turns the distance from the bottom into the distance from the top that the platform wants.
    // In a client area 300 high, a window 50 high with y = 10 gets top 300 - 50 - 10 = 240, or 236
    // inside a tab control.
    int top = (client.bottom - client.top) - height - y;
    if (ParentIsTabControl(m_hwnd)) {
        x += 4;
        top -= 4;
    }
    return ::SetWindowPos(m_hwnd, insertAfter != nullptr ? insertAfter->m_hwnd : nullptr, x, top,
                          width, height, flags);
}

int CWnd::BringWindowToTop() { return ::BringWindowToTop(m_hwnd); }

void CWnd::GetWindowRect(CRect& rect)
{
    RECT r;
    // When there is no window or the call fails, rect keeps what the caller had in it.
    if (m_hwnd != nullptr && ::GetWindowRect(m_hwnd, &r))
        rect.SetRect(r.left, r.top, r.right, r.bottom);
}

void CWnd::GetClientRect(CRect& rect)
{
    RECT r;
    if (m_hwnd != nullptr && ::GetClientRect(m_hwnd, &r))
        rect.SetRect(r.left, r.top, r.right, r.bottom);
}

void CWnd::SetActiveView(CWnd*, int) {}

CWnd* CWnd::GetParent()
{
    if (m_parentWrapper == nullptr) {
        m_parentWrapper = new (std::nothrow) CWnd;
        // The parent is looked up only here, on the first call, so the window must exist by then.
        // A window without a parent still gets a wrapper, holding a null handle.
        if (m_parentWrapper != nullptr)
            m_parentWrapper->Attach(::GetParent(m_hwnd));
    }
    return m_parentWrapper;
}

// CWnd::GetDlgItem is defined with the wrapper factory (ControlWrapper.cpp).

int CWnd::UpdateWindow() { return ::UpdateWindow(m_hwnd); }

int CWnd::ShowWindow(int showCommand)
{
    if (m_hwnd != nullptr)
        ::ShowWindow(m_hwnd, showCommand);
    return 1;
}

CDC* CWnd::GetWindowDC()
{
    CDC* dc = new (std::nothrow) CDC;
    if (dc != nullptr) {
        dc->m_hdc = ::GetWindowDC(m_hwnd);
        // The CDC needs the window as well as the context, since ReleaseDC takes both.
        dc->m_hwnd = m_hwnd;
    }
    return dc;
}

void CWnd::SetWindowTextA(const char* text)
{
    if (m_hwnd != nullptr)
        ::SetWindowTextA(m_hwnd, text);
}

int CWnd::GetWindowTextA(char* buffer, int size) { return ::GetWindowTextA(m_hwnd, buffer, size); }

CString& CWnd::GetWindowTextA()
{
    int length = ::GetWindowTextLengthA(m_hwnd);
    // One byte more than the length, for the terminating zero. The buffer starts as the empty
    // text, so a failed read yields that and not stray bytes.
    char* buffer = (char*)malloc(length + 1);
    if (buffer == nullptr) {
        m_text.Empty();
        return m_text;
    }
    buffer[0] = 0;
    ::GetWindowTextA(m_hwnd, buffer, length + 1);
    m_text = buffer;
    free(buffer);
    return m_text;
}

int CWnd::GetWindowTextLengthA() { return ::GetWindowTextLengthA(m_hwnd); }

void CWnd::SetFont(const char* faceName, int size)
{
    // The font stays in use by the window, so it is never deleted here.
    HFONT handle = VekCreateFont(faceName, size, 0, 0, 0, 0);
    ::SendMessageA(m_hwnd, WM_SETFONT, (WPARAM)handle, 0);
}

CMenu* CWnd::GetMenu() { return nullptr; }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT interval, TIMERPROC callback)
{
    return ::SetTimer(m_hwnd, id, interval, callback);
}

int CWnd::KillTimer(UINT_PTR id) { return ::KillTimer(m_hwnd, id); }

int CWnd::MessageBoxA(const char* text, const char* caption, UINT type)
{
    return ::MessageBoxA(m_hwnd, text, caption, type);
}

LRESULT CWnd::SendMessageA(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::SendMessageA(m_hwnd, message, wParam, lParam);
}

int CWnd::PostMessageA(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::PostMessageA(m_hwnd, message, wParam, lParam);
}

void CWnd::OnActivate() {}

void CWnd::OnClose() {}

int CWnd::OnCreate(CREATESTRUCTA*) { return 0; }

const VEK_MSGMAP* CWnd::GetMessageMap() { return nullptr; }

int CWnd::ProcessMessageMap(const VEK_MSGMAP* map, UINT message, WPARAM wParam, LPARAM lParam,
                            LRESULT* result)
{
    const VEK_MSGMAP_ENTRY* entry = VekFindMessageEntry(map, message, wParam, lParam);
    if (entry == nullptr)
        return 0;
    // The map stores each handler under one common member-pointer type; signature selects the type
    // to cast it back to. An entry whose signature does not match its handler would call it with
    // the wrong arguments.
    VEK_PMSG handler = entry->handler;
    switch (entry->signature) {
    case SIG_RESULT_DC_ID: {
        CDC dc;                     // borrows the context: detached before it goes
        dc.Attach((HDC)wParam);
        *result = (this->*reinterpret_cast<VEK_PMSG_DC_ID>(handler))(
            &dc, ::GetDlgCtrlID((HWND)lParam));
        dc.Detach();
        break;
    }
    case SIG_RESULT_WPARAM_LPARAM:
        *result = (this->*reinterpret_cast<VEK_PMSG_WPARAM_LPARAM>(handler))(wParam, lParam);
        break;
    // *result is left as the caller set it, which is 0 from VekWindowProc; the void handlers with
    // an lParam answer 1 instead.
    case SIG_VOID:
        (this->*handler)();
        break;
    // Only the low word is passed on; in WM_COMMAND that is the control or menu id, while the high
    // word carries the notification code.
    case SIG_VOID_ID:
        (this->*reinterpret_cast<VEK_PMSG_ID>(handler))(LOWORD(wParam));
        break;
    case SIG_VOID_LPARAM:
        (this->*reinterpret_cast<VEK_PMSG_LPARAM>(handler))(lParam);
        *result = 1;
        break;
    case SIG_VOID_WPARAM_LPARAM:
        (this->*reinterpret_cast<VEK_PMSG_VOID_WPARAM_LPARAM>(handler))(wParam, lParam);
        *result = 1;
        break;
    case SIG_RESULT:
        *result = (this->*reinterpret_cast<VEK_PMSG_RESULT>(handler))();
        break;
    }
    return 1;
}

// The object named by a creation record, or null when param is not one.
static CWnd* RecordObject(const void* param)
{
    // The size field tells a record from other creation data: it must read 6. A non-null param
    // must therefore point to at least two readable bytes.
    const VEK_CREATE_RECORD* record = (const VEK_CREATE_RECORD*)param;
    if (record == nullptr || record->size != sizeof(VEK_CREATE_RECORD))
        return nullptr;
    return record->object;
}

static void Bind(HWND hwnd, CWnd* object, int isDialog)
{
    object->m_hwnd = hwnd;
    object->m_isDialog = isDialog;
    ::SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)object);
}

LRESULT CALLBACK VekWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* object = (CWnd*)::GetWindowLongPtrA(hwnd, GWLP_USERDATA);
    LRESULT result = 0;

    switch (message) {
    case WM_CREATE: {
        CREATESTRUCTA* create = (CREATESTRUCTA*)lParam;
        CWnd* created = create != nullptr ? RecordObject(create->lpCreateParams) : nullptr;
        if (created == nullptr)
            break;
        Bind(hwnd, created, 0);
        // OnCreate runs after Bind, so it can already work with the window. Its 1 becomes -1 here,
        // which makes the platform destroy the window and CreateWindowExA return null.
        if (created->OnCreate(create) == 1)
            return -1;
        // Any answer but -1 lets creation go on, so the default 1 does. The message map does not
        // see the creation message of a window bound here.
        return created->PreCreateWindow();
    }
    case WM_SIZE:
        if (object != nullptr && object->m_isFrame == 1)
            VekLayOutFrame(object);
        break;
    case WM_NOTIFY: {
        NMTTDISPINFOA* info = (NMTTDISPINFOA*)lParam;
        if (info != nullptr && info->hdr.code == TTN_NEEDTEXTA) {
            // Cleared first, so that an id without a string resource gives an empty tip and not
            // the previous one. The buffer is static because the tooltip reads it after this
            // procedure has returned.
            g_tooltipText[0] = 0;
            ::LoadStringA(VekGetInstance(), (UINT)info->hdr.idFrom, g_tooltipText,
                          sizeof g_tooltipText);
            info->lpszText = g_tooltipText;
            return 0;
        }
        break;
    }
    case WM_INITDIALOG: {
        CWnd* dialog = RecordObject((const void*)lParam);
        if (dialog != nullptr) {
            Bind(hwnd, dialog, 1);
            // The slot was still empty when object was read above; without this the dialog's own
            // map would miss its initialisation message.
            object = dialog;
        }
        break;
    }
    }

    if (object != nullptr) {
        const VEK_MSGMAP* map = object->GetMessageMap();
        if (map != nullptr) {
            // The window's own handlers come first; a message is reflected to a control only when
            // the map has no entry for it.
            if (object->ProcessMessageMap(map, message, wParam, lParam, &result))
                return result;
            // For these messages lParam is the control's handle, and the control's answer, the
            // background brush, goes back to the platform as the parent's.
            if (message == VEK_WM_CTLCOLOR
                || (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC))
                return ::SendMessageA((HWND)lParam, VEK_WM_REFLECT_CTLCOLOR, wParam, lParam);
            if (message == WM_DRAWITEM) {
                DRAWITEMSTRUCT* item = (DRAWITEMSTRUCT*)lParam;
                return ::SendMessageA(item != nullptr ? item->hwndItem : nullptr,
                                      VEK_WM_REFLECT_DRAWITEM, wParam, lParam);
            }
        }
        // For a dialog procedure 0 means not handled, and the dialog manager then does its default
        // processing itself.
        if (object->m_isDialog == 1)
            return 0;
        if (object->m_prevWndProc != nullptr)
            return ::CallWindowProcA(object->m_prevWndProc, hwnd, message, wParam, lParam);
    }
    // Also takes what arrives before binding, such as WM_NCCREATE, which precedes WM_CREATE and
    // finds the slot empty.
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}
