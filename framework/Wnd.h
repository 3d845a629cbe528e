// CWnd: a window and the object bound to it.
//
// Binding: the window's user-data slot (GWLP_USERDATA) holds the object, the
// object holds the handle in m_hwnd. Windows of a framework class are bound
// when their creation message brings a creation record (VEK_CREATE_RECORD)
// naming the object, dialogs when their initialisation message does, other
// windows by SubclassWindow. Every bound window's messages pass through
// VekWindowProc, which routes them through the object's message map.
//
// A bound object must outlive its window or be unbound first; the destructor
// unbinds a window that is still bound to it, so a late message finds no
// object and goes to the default procedure.
//
// The order of the virtual operations below is the class's slot order, which
// derived classes (CFrameWnd, CDialog, the control wrappers, the programs'
// dialogs) rely on: add new virtual operations only in derived classes.
#pragma once

#include <windows.h>
#include "framework/Object.h"
#include "framework/String.h"
#include "framework/MsgMap.h"
#include "framework/Rect.h"

class CDC;
class CMenu;

// The creation record: passed as the creation parameter of a window or the
// initialisation parameter of a dialog, it names the object to bind.
#pragma pack(push, 1)
struct VEK_CREATE_RECORD
{
    unsigned short size;    // always 6
    CWnd* object;
};
#pragma pack(pop)
static_assert(sizeof(VEK_CREATE_RECORD) == 6, "creation record is packed to 6 bytes");

// Fills a creation record for object.
inline void VekMakeCreateRecord(VEK_CREATE_RECORD& record, CWnd* object)
{
    record.size = sizeof(VEK_CREATE_RECORD);
    record.object = object;
}

// Messages that a parent reflects to the control that caused them.
enum
{
    VEK_WM_REFLECT_CTLCOLOR = 0xBC19,   // control-colour messages (0x0019, 0x0132 .. 0x0138)
    VEK_WM_REFLECT_DRAWITEM = 0xBC2B    // WM_DRAWITEM
};

// The tab control's window class: windows inside one are placed in its page
// area, and the control wrappers name it. One text for all of them.
extern const char kVekTabControlClass[];    // "SysTabControl32"

// The window procedure of every framework window class, subclassed control
// and framework dialog.
LRESULT CALLBACK VekWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Lays out the bars of a frame being resized: VekWindowProc calls it for a
// window whose m_isFrame is 1, before the window's map sees WM_SIZE. It is
// CFrameWnd's layout (framewnd.cpp); CWnd only knows when to ask for it.
void VekLayOutFrame(CWnd* frame);

class CWnd : public CObject
{
public:
    CWnd();
    virtual ~CWnd();

// Creation and binding (slots 2 to 7)
    // Registers the class when needed (null: "VEK_WINDOW") and creates the
    // window; parent must be given. 1 when created. Binds only when param is
    // a creation record naming this object.
    virtual int Create(const char* className, const char* windowName, DWORD style, int x, int y,
                       int width, int height, CWnd* parent, UINT id, void* param);
    virtual int PreCreateWindow();              // 1; answers the creation message
    virtual int Attach(HWND hwnd);              // records the handle, no binding; 1
    virtual HWND Detach();                      // forgets the handle, binding untouched
    // Binds the window to this object and routes its messages through
    // VekWindowProc; unhandled ones go to the window's own procedure.
    virtual void SubclassWindow(HWND hwnd);
    // Gives a subclassed window its own procedure back; returns the handle
    // held on entry.
    virtual HWND UnsubclassWindow();

// State and geometry (slots 8 to 18)
    virtual int IsWindowEnabled();
    virtual int EnableWindow(int enable);
    virtual HWND SetFocus();
    virtual void SetTextColor(COLORREF colour);     // stored only
    virtual void SetBkColor(COLORREF colour);       // stored only
    // Moves and repaints; inside a tab control, (x, y) is in its page area.
    virtual int MoveWindow(int x, int y, int width, int height);
    // y is measured from the bottom of the parent's client area.
    virtual int SetWindowPos(CWnd* insertAfter, int x, int y, int width, int height, UINT flags);
    virtual int BringWindowToTop();
    virtual void GetWindowRect(CRect& rect);        // screen coordinates
    virtual void GetClientRect(CRect& rect);
    virtual void SetActiveView(CWnd* view, int notify);     // no effect

// Related windows (slots 19, 20)
    // A wrapper of the parent made on first use and kept (never deleted).
    virtual CWnd* GetParent();
    // A new wrapper of the child (CButton, CEdit, CListBox, CStatic; null for
    // other classes or no child), owned by the caller. Defined with the
    // wrapper factory (ControlWrapper.cpp), above the control classes.
    virtual CWnd* GetDlgItem(int id);

// Showing and drawing (slots 21 to 23)
    virtual int UpdateWindow();
    virtual int ShowWindow(int showCommand);        // always 1
    // A new CDC for the whole window, owned by the caller; null when it
    // cannot be allocated.
    virtual CDC* GetWindowDC();

// Text (slots 24 to 28)
    virtual void SetWindowTextA(const char* text);
    virtual int GetWindowTextA(char* buffer, int size);
    // The whole text in m_text, which the next call reuses.
    virtual CString& GetWindowTextA();
    virtual int GetWindowTextLengthA();
    // Creates a font (never deleted: it must outlive the window) and sends it
    // with WM_SETFONT, no redraw.
    virtual void SetFont(const char* faceName, int size);

// Menu, timers, messages (slots 29 to 34)
    virtual CMenu* GetMenu();                       // null; CFrameWnd has one
    virtual UINT_PTR SetTimer(UINT_PTR id, UINT interval, TIMERPROC callback);
    virtual int KillTimer(UINT_PTR id);
    virtual int MessageBoxA(const char* text, const char* caption, UINT type);
    virtual LRESULT SendMessageA(UINT message, WPARAM wParam, LPARAM lParam);
    virtual int PostMessageA(UINT message, WPARAM wParam, LPARAM lParam);

// Handlers and the map (slots 35 to 38)
    virtual void OnActivate();                      // no effect
    virtual void OnClose();                         // no effect
    virtual int OnCreate(CREATESTRUCTA* create);    // 0; 1 refuses the creation
    virtual const VEK_MSGMAP* GetMessageMap();      // null for CWnd itself

// Not virtual
    int DestroyWindow() { return ::DestroyWindow(m_hwnd); }    // m_hwnd keeps its value
    // 1 when a handler ran; *result then holds the message result.
    int ProcessMessageMap(const VEK_MSGMAP* map, UINT message, WPARAM wParam, LPARAM lParam,
                          LRESULT* result);

    static const VEK_MSGMAP _messageMap;
    static const VEK_MSGMAP_ENTRY _messageEntries[];

    HWND m_hwnd;
    COLORREF m_bkColor;
    COLORREF m_textColor;
    WNDPROC m_prevWndProc;          // the procedure SubclassWindow replaced
    int m_isFrame;                  // created by CFrameWnd::Create: bars laid out on resize
    int m_isDialog;                 // bound as a dialog: unhandled messages answer 0
    CWnd* m_parentWrapper;          // made by the first GetParent
    HWND m_parentHwnd;              // recorded by the control Create operations
    CString m_text;                 // result of GetWindowTextA()
};
