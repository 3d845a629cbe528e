// Windows bound to objects, the window procedure, message maps on real
// windows, subclassing, reflection, tooltips, positioning and the frame.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "resource.h"


namespace {

// These tests drive the framework through real windows and synchronous SendMessageA calls, then
// compare the reply, the fields recorded by the probe classes and what Win32 itself reports. The
// probes are bound to windows by a creation record or by subclassing, and their message maps turn
// each message into a handler call with a recognisable return value. Because a send returns only
// after the handler has run, recorded fields can be read on the next line. Wrapper objects do not
// destroy their windows, so tests call DestroyWindow themselves, usually on the top window, which
// takes its children along.
const UINT kMsgWpLp = WM_APP + 1;
const UINT kMsgVoid = WM_APP + 2;
const UINT kMsgId = WM_APP + 3;
const UINT kMsgLp = WM_APP + 4;
const UINT kMsgVoidWpLp = WM_APP + 5;
const UINT kMsgResult = WM_APP + 6;
const UINT kMsgSkipped = WM_APP + 7;    // first row has an unknown signature
const UINT kMsgNone = WM_APP + 8;       // no row

// A frame that records what reaches it.
class CProbeWnd : public CFrameWnd
{
public:
    int OnCreate(CREATESTRUCTA* create) override
    {
        // The count lets a test tell a window that was never bound (0) from one whose creation
        // reached the object (1), even when Create itself succeeded.
        ++created;
        // The handle and user data are captured here, inside the creation message, because reading
        // them after Create returns would not show that the binding came first.
        hwndAtCreate = m_hwnd;
        userDataAtCreate = GetWindowLongPtrA(m_hwnd, GWLP_USERDATA);
        // Only the pointer is kept. Tests compare it and never read through it, so the record need
        // not outlive the Create call.
        createParams = create->lpCreateParams;
        // Zero lets creation go on; the refusal test sets 1 and expects Create to fail and the
        // window to be gone.
        return refuse;
    }

    // Stores both parameters whole and returns a value that neither the default procedure nor
    // another handler here gives, so a reply of 0x1234 identifies this handler.
    intptr_t OnWpLp(uintptr_t w, intptr_t l) { gotW = w; gotL = l; return 0x1234; }
    // Virtual so that CDerivedProbe can replace it while the only map row for kMsgVoid stays in
    // the base map.
    virtual void OnVoid() { ++voidCalls; }
    void OnId(unsigned id) { gotId = id; }
    void OnLp(intptr_t l) { gotL = l; }
    void OnVoidWpLp(uintptr_t w, intptr_t l) { gotW = w; gotL = l; }
    virtual int OnResult() { return 77; }
    void OnSkipped() { ++skippedCalls; }
    // Copies the handles out of the wrapper instead of keeping the CDC pointer, so the checks
    // after the send do not depend on how long the wrapper lives.
    int OnCtlColor(CDC* dc, int id)
    {
        gotHdc = dc->m_hdc;
        gotDcHwnd = dc->m_hwnd;
        gotCtlId = id;
        return 0x4321;
    }

    // Value OnCreate returns; set it before Create, since it is read while the window is being
    // made.
    int refuse = 0;
    int created = 0;
    HWND hwndAtCreate = nullptr;
    LONG_PTR userDataAtCreate = 0;
    void* createParams = nullptr;
    // The 0xDEAD start values differ from everything the tests expect, so a handler that never
    // ran, or a parameter that was not passed on, shows up as a mismatch. This matters most for
    // gotDcHwnd, whose expected value is null.
    uintptr_t gotW = 0xDEAD;
    intptr_t gotL = 0xDEAD;
    unsigned gotId = 0xDEAD;
    int voidCalls = 0;
    int skippedCalls = 0;
    HDC gotHdc = (HDC)0xDEAD;
    HWND gotDcHwnd = (HWND)0xDEAD;
    int gotCtlId = -1;

    VEK_DECLARE_MESSAGE_MAP()
};

// The signature code in a row decides how its handler is called, so the code, the VEK_HANDLER
// macro and the method's parameters must agree. Row order matters for kMsgSkipped: the row with
// code 99 stands before the usable one, so a reply of 77 proves the search went on past it. The
// WM_CTLCOLOREDIT row makes the frame answer that message itself, which the reflection test relies
// on.
VEK_BEGIN_MESSAGE_MAP(CProbeWnd, CFrameWnd)
    { kMsgWpLp, 0, 0, 0, SIG_RESULT_WPARAM_LPARAM, VEK_HANDLER_WPARAM_LPARAM(&CProbeWnd::OnWpLp) },
    { kMsgVoid, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CProbeWnd::OnVoid) },
    { kMsgId, 0, 0, 0, SIG_VOID_ID, VEK_HANDLER_ID(&CProbeWnd::OnId) },
    { kMsgLp, 0, 0, 0, SIG_VOID_LPARAM, VEK_HANDLER_LPARAM(&CProbeWnd::OnLp) },
    { kMsgVoidWpLp, 0, 0, 0, SIG_VOID_WPARAM_LPARAM, VEK_HANDLER_VOID_WPARAM_LPARAM(&CProbeWnd::OnVoidWpLp) },
    { kMsgResult, 0, 0, 0, SIG_RESULT, VEK_HANDLER_RESULT(&CProbeWnd::OnResult) },
    { kMsgSkipped, 0, 0, 0, 99, VEK_HANDLER_VOID(&CProbeWnd::OnSkipped) },
    { kMsgSkipped, 0, 0, 0, SIG_RESULT, VEK_HANDLER_RESULT(&CProbeWnd::OnResult) },
    { WM_CTLCOLOREDIT, 0, 0, 0, SIG_RESULT_DC_ID, VEK_HANDLER_DC_ID(&CProbeWnd::OnCtlColor) },
VEK_END_MESSAGE_MAP()

// Overrides a handler the base map names, and hides one base row.
class CDerivedProbe : public CProbeWnd
{
public:
    // Counts in its own field and does not call the base, so derivedVoidCalls of 1 with voidCalls
    // of 0 shows the override replaced the base handler.
    void OnVoid() override { ++derivedVoidCalls; }
    int OnOwnResult() { return 88; }
    int derivedVoidCalls = 0;
    VEK_DECLARE_MESSAGE_MAP()
};

// Only kMsgResult is listed. It is found here before the base row and answers 88 instead of 77;
// the other messages are found by going on to CProbeWnd's map.
VEK_BEGIN_MESSAGE_MAP(CDerivedProbe, CProbeWnd)
    { kMsgResult, 0, 0, 0, SIG_RESULT, VEK_HANDLER_RESULT(&CDerivedProbe::OnOwnResult) },
VEK_END_MESSAGE_MAP()

// A subclassed control that answers the reflected messages.
class CReflectTarget : public CWnd
{
public:
    // Keeps both parameters so the test can see that the frame passes them on unchanged, and
    // returns a value that must come back as the result of the send to the frame.
    intptr_t OnReflectColor(uintptr_t w, intptr_t l) { colorW = w; colorL = l; return 0xBEEF; }
    intptr_t OnReflectDraw(uintptr_t w, intptr_t l) { drawL = l; return 0xD00D; }
    // Answers a message sent straight to the control, without reflection, to show that subclassing
    // alone brings the map into play.
    intptr_t OnOwn(uintptr_t, intptr_t) { return 0x5151; }
    uintptr_t colorW = 0;
    intptr_t colorL = 0;
    intptr_t drawL = 0;
    VEK_DECLARE_MESSAGE_MAP()
};

VEK_BEGIN_MESSAGE_MAP(CReflectTarget, CWnd)
    { VEK_WM_REFLECT_CTLCOLOR, 0, 0, 0, SIG_RESULT_WPARAM_LPARAM, VEK_HANDLER_WPARAM_LPARAM(&CReflectTarget::OnReflectColor) },
    { VEK_WM_REFLECT_DRAWITEM, 0, 0, 0, SIG_RESULT_WPARAM_LPARAM, VEK_HANDLER_WPARAM_LPARAM(&CReflectTarget::OnReflectDraw) },
    { WM_APP + 9, 0, 0, 0, SIG_RESULT_WPARAM_LPARAM, VEK_HANDLER_WPARAM_LPARAM(&CReflectTarget::OnOwn) },
VEK_END_MESSAGE_MAP()

// A frame whose destruction can be seen.
class CCountedFrame : public CFrameWnd
{
public:
    // The counter belongs to the caller and must outlive the frame, because it is read after the
    // frame has been deleted.
    explicit CCountedFrame(int* deaths) : m_deaths(deaths) {}
    // Overrides a virtual destructor, so the count also rises when the object is deleted through a
    // base-class pointer.
    ~CCountedFrame() override { ++*m_deaths; }
    int* m_deaths;
};

// Checks a successful frame creation from three sides: what the object saw during OnCreate, what
// its fields hold afterwards, and what Win32 reports about the window and its class.
TEST(Window, FrameCreationBindsTheObjectBeforeOnCreate)
{
    CProbeWnd frame;
    // The null title selects the default text "VEK Default Window", which is checked below.
    ASSERT_EQ(1, frame.Create(10, 10, 300, 200, nullptr, IDR_MAIN));
    EXPECT_EQ(1, frame.created);
    EXPECT_EQ(frame.m_hwnd, frame.hwndAtCreate);
    EXPECT_EQ((LONG_PTR)&frame, frame.userDataAtCreate);
    EXPECT_EQ(frame.m_hwnd, frame.m_frameHwnd);
    EXPECT_EQ((LONG_PTR)&frame, GetWindowLongPtrA(frame.m_hwnd, GWLP_USERDATA));
    EXPECT_EQ(1, frame.m_isFrame);
    EXPECT_EQ(0, frame.m_isDialog);
    EXPECT_EQ("VEK_WINDOW", ClassName(frame.m_hwnd));
    EXPECT_EQ("VEK Default Window", WindowText(frame.m_hwnd));
    // The mask drops style bits outside WS_OVERLAPPEDWINDOW, such as visibility, so only the
    // presence of the whole overlapped set is tested.
    EXPECT_EQ((LONG)WS_OVERLAPPEDWINDOW,
              GetWindowLongA(frame.m_hwnd, GWL_STYLE) & (LONG)WS_OVERLAPPEDWINDOW);
    EXPECT_EQ(nullptr, GetParent(frame.m_hwnd));
    EXPECT_NE(nullptr, ::GetMenu(frame.m_hwnd)) << "menu 256 loaded";

    // The creation record: 6 bytes, size first, then the object.
    const VEK_CREATE_RECORD* record = (const VEK_CREATE_RECORD*)frame.createParams;
    ASSERT_NE(nullptr, record);
    // Six bytes are a two-byte size followed by a four-byte pointer with no padding, so this holds
    // only for a packed structure in a 32-bit build.
    EXPECT_EQ(6, sizeof(VEK_CREATE_RECORD));

    WNDCLASSA wc;
    ASSERT_TRUE(GetClassInfoA(VekGetInstance(), "VEK_WINDOW", &wc));
    EXPECT_EQ((WNDPROC)VekWindowProc, wc.lpfnWndProc);
    EXPECT_EQ(4, wc.cbWndExtra);
    EXPECT_EQ((HBRUSH)5, wc.hbrBackground);
    // Destroyed while the object is still in scope; the window would otherwise outlive the frame,
    // whose destructor only unbinds it.
    DestroyWindow(frame.m_hwnd);
}

// A refused creation must leave no trace: Create returns 0, both handle fields are cleared and the
// window no longer exists, although OnCreate ran once with a valid handle.
TEST(Window, OnCreateReturningOneRefusesTheWindow)
{
    CProbeWnd frame;
    frame.refuse = 1;
    EXPECT_EQ(0, frame.Create(10, 10, 300, 200, "refused", IDR_MAIN));
    EXPECT_EQ(1, frame.created);
    EXPECT_EQ(nullptr, frame.m_hwnd);
    EXPECT_EQ(nullptr, frame.m_frameHwnd);
    // The handle saved in OnCreate is the only one left to ask about, because m_hwnd has been
    // cleared by now.
    EXPECT_FALSE(IsWindow(frame.hwndAtCreate));

    // The same through CWnd::Create with a record of our own.
    CProbeWnd window;
    window.refuse = 1;
    VEK_CREATE_RECORD record;
    VekMakeCreateRecord(record, &window);
    // The qualified name picks the CWnd form of Create instead of the frame's. That form takes its
    // creation parameter from the caller, so the record must be built by hand for OnCreate to be
    // reached at all.
    EXPECT_EQ(0, window.CWnd::Create(nullptr, "x", WS_POPUP, 0, 0, 50, 50, nullptr, 0, &record));
    EXPECT_EQ(1, window.created);
    EXPECT_EQ(nullptr, window.m_hwnd);
}

// In each row the window itself is created; what varies is whether it becomes bound. Binding needs
// a creation parameter whose size field is 6, and without it the object still receives m_hwnd but
// no messages.
TEST(Window, CWndCreateBindsOnlyThroughARecord)
{
    // The line field holds __LINE__ of the row, so a failure inside the loop names the table entry
    // that caused it.
    struct Row { int line; bool useRecord; unsigned short size; int expectCreated; };
    const Row rows[] = {
        { __LINE__, false, 0, 0 },      // no creation parameter
        { __LINE__, true, 6, 1 },       // a record naming the object
        { __LINE__, true, 8, 0 },       // not a creation record
    };
    for (const Row& row : rows) {
        CProbeWnd window;
        VEK_CREATE_RECORD record;
        VekMakeCreateRecord(record, &window);
        // Only the size is altered after the record is filled in. With 8 the object pointer is
        // still valid, so the missing binding is due to the size alone.
        record.size = row.size;
        ASSERT_EQ(1, window.CWnd::Create(nullptr, "plain", WS_POPUP, 0, 0, 50, 50, nullptr, 0,
                                         row.useRecord ? &record : nullptr))
            << "line " << row.line;
        EXPECT_EQ(row.expectCreated, window.created) << "line " << row.line;
        LONG_PTR bound = GetWindowLongPtrA(window.m_hwnd, GWLP_USERDATA);
        EXPECT_EQ(row.expectCreated ? (LONG_PTR)&window : 0, bound) << "line " << row.line;
        // An unbound window's messages go to the default procedure.
        EXPECT_EQ(row.expectCreated ? 77 : 0, SendMessageA(window.m_hwnd, kMsgResult, 0, 0))
            << "line " << row.line;
        EXPECT_EQ(0, window.m_isFrame);
        // Must happen in each pass, because the object the window may be bound to ends with the
        // loop body.
        DestroyWindow(window.m_hwnd);
    }
}

// Covers both halves of a signature code: which parts of wParam and lParam the handler receives,
// and what the sender gets back. Void handlers have a result chosen by the code: 0 for SIG_VOID
// and SIG_VOID_ID, 1 for SIG_VOID_LPARAM and SIG_VOID_WPARAM_LPARAM.
TEST(Window, SignatureCodesCallTheirShapeAndSetTheResult)
{
    CProbeWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 200, 100, "sig", IDR_MAIN));
    HWND h = frame.m_hwnd;

    // The high word of wParam is set on purpose: 0xABCD0001 must arrive complete, unlike in the
    // SIG_VOID_ID case below.
    EXPECT_EQ(0x1234, SendMessageA(h, kMsgWpLp, 0xABCD0001, 0x55));
    EXPECT_EQ(0xABCD0001u, frame.gotW);
    EXPECT_EQ(0x55, frame.gotL);

    EXPECT_EQ(0, SendMessageA(h, kMsgVoid, 1, 2));
    EXPECT_EQ(1, frame.voidCalls);

    // Only the low word is taken as the id, so 0xABCD1234 arrives as 0x1234.
    EXPECT_EQ(0, SendMessageA(h, kMsgId, 0xABCD1234, 0));
    EXPECT_EQ(0x1234u, frame.gotId);

    // OnLp returns nothing; the 1 comes from the signature handling, not from the handler.
    EXPECT_EQ(1, SendMessageA(h, kMsgLp, 0, 0x777));
    EXPECT_EQ(0x777, frame.gotL);

    EXPECT_EQ(1, SendMessageA(h, kMsgVoidWpLp, 0x31, 0x32));
    EXPECT_EQ(0x31u, frame.gotW);
    EXPECT_EQ(0x32, frame.gotL);

    EXPECT_EQ(77, SendMessageA(h, kMsgResult, 0, 0));

    // A row with an unknown signature code is passed over.
    EXPECT_EQ(77, SendMessageA(h, kMsgSkipped, 0, 0));
    EXPECT_EQ(0, frame.skippedCalls);

    // No map in the chain lists this message, so it reaches the default window procedure, which
    // answers 0.
    EXPECT_EQ(0, SendMessageA(h, kMsgNone, 0, 0));
    DestroyWindow(h);
}

// The context in wParam belongs to the sender. The handler gets a temporary view of it, and
// afterwards the framework must have neither released nor deleted it.
TEST(Window, DeviceContextSignatureBorrowsTheContext)
{
    CProbeWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 200, 100, "dc", IDR_MAIN));
    // For a child window the menu argument is its control id, here 42. The message carries only
    // the control's handle, so a recorded 42 shows that the id was looked up from it.
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, frame.m_hwnd,
                                (HMENU)42, GetModuleHandleA(nullptr), nullptr);
    HDC hdc = GetDC(frame.m_hwnd);
    LRESULT result;
    {
        // The inner block ends the counting right after the send. The recorded calls stay in
        // g_dcCalls for the checks below, and the test's own ReleaseDC is not among them.
        DcCallCounter counter;
        result = SendMessageA(frame.m_hwnd, WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)edit);
    }
    EXPECT_EQ(0x4321, result);
    EXPECT_EQ(hdc, frame.gotHdc);
    // The wrapper names no window for a borrowed context; the non-null start value proves that the
    // handler really stored this null.
    EXPECT_EQ(nullptr, frame.gotDcHwnd);
    EXPECT_EQ(42, frame.gotCtlId);
    EXPECT_TRUE(g_dcCalls.released.empty());
    EXPECT_TRUE(g_dcCalls.deleted.empty());
    // Asks GDI itself whether the handle is still a device context, independently of the hooked
    // calls.
    EXPECT_EQ(OBJ_DC, GetObjectType(hdc));
    ReleaseDC(frame.m_hwnd, hdc);
    DestroyWindow(frame.m_hwnd);
}

// Follows one object through both maps: a row found in the derived map, rows found only in the
// base map, and a base row whose virtual handler ends in the derived class.
TEST(Window, DerivedRowsHideBaseRowsAndVirtualHandlersReachOverrides)
{
    CDerivedProbe frame;
    ASSERT_EQ(1, frame.Create(0, 0, 200, 100, "derived", IDR_MAIN));
    EXPECT_EQ(88, SendMessageA(frame.m_hwnd, kMsgResult, 0, 0)) << "derived row first";
    EXPECT_EQ(0x1234, SendMessageA(frame.m_hwnd, kMsgWpLp, 0, 0)) << "base row through the chain";
    EXPECT_EQ(0, SendMessageA(frame.m_hwnd, kMsgVoid, 0, 0));
    EXPECT_EQ(1, frame.derivedVoidCalls) << "base row, override called";
    EXPECT_EQ(0, frame.voidCalls);
    // The base row for kMsgSkipped names the virtual OnResult: CProbeWnd's.
    EXPECT_EQ(77, SendMessageA(frame.m_hwnd, kMsgSkipped, 0, 0));
    DestroyWindow(frame.m_hwnd);
}

// A parent receives colour and owner-draw messages on behalf of its controls. When its own map has
// no row for one, the message is handed to the control's object as a VEK_WM_REFLECT message, and
// that object's answer becomes the parent's.
TEST(Window, ColourAndOwnerDrawMessagesAreReflectedToTheControl)
{
    CProbeWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 200, 100, "reflect", IDR_MAIN));
    HWND child = CreateWindowExA(0, "STATIC", "c", WS_CHILD, 0, 0, 50, 20, frame.m_hwnd,
                                 (HMENU)7, GetModuleHandleA(nullptr), nullptr);
    CReflectTarget target;
    // Binds the child to target. Without this the control would have no object and no map to
    // answer a reflected message.
    target.SubclassWindow(child);

    // WM_CTLCOLORMSGBOX and WM_CTLCOLORSTATIC are the two ends of their block of messages, while
    // 0x0019 lies apart from it. WM_CTLCOLOREDIT is left out because the frame's own map answers
    // it.
    const UINT colourMessages[] = { 0x0019, WM_CTLCOLORMSGBOX, WM_CTLCOLORBTN, WM_CTLCOLORSTATIC };
    for (UINT message : colourMessages) {
        // Cleared in each pass, or the 0x99 left by the previous message would satisfy the check.
        target.colorW = 0;
        EXPECT_EQ(0xBEEF, SendMessageA(frame.m_hwnd, message, 0x99, (LPARAM)child)) << message;
        EXPECT_EQ(0x99u, target.colorW);
        EXPECT_EQ((intptr_t)child, target.colorL);
    }
    // A colour message the frame's own map handles is not reflected.
    HDC hdc = GetDC(frame.m_hwnd);
    // This needs a real context, since the frame's handler receives it wrapped in a CDC. The
    // reflected messages above merely pass 0x99 along as a number.
    EXPECT_EQ(0x4321, SendMessageA(frame.m_hwnd, WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)child));
    ReleaseDC(frame.m_hwnd, hdc);
    // Just outside the range: not reflected.
    EXPECT_NE(0xBEEF, SendMessageA(frame.m_hwnd, 0x0139, 0, (LPARAM)child));

    DRAWITEMSTRUCT item = {};
    item.CtlType = ODT_STATIC;
    // The structure, not wParam, says which control is meant. Its address must then reach the
    // control unchanged as lParam.
    item.hwndItem = child;
    EXPECT_EQ(0xD00D, SendMessageA(frame.m_hwnd, WM_DRAWITEM, 7, (LPARAM)&item));
    EXPECT_EQ((intptr_t)&item, target.drawL);

    // A window without a map reflects nothing.
    CFrameWnd plain;
    ASSERT_EQ(1, plain.Create(0, 0, 100, 100, "plain", IDR_MAIN));
    // The item still names the subclassed child, which would answer 0xD00D if asked, so a result
    // of 0 shows that this window did not reflect.
    EXPECT_EQ(0, SendMessageA(plain.m_hwnd, WM_DRAWITEM, 7, (LPARAM)&item));
    target.UnsubclassWindow();
    DestroyWindow(plain.m_hwnd);
    DestroyWindow(frame.m_hwnd);
}

// Subclassing changes three things: the handle and previous procedure in the object, the window's
// user data, and its procedure. Unsubclassing must undo all of them.
TEST(Window, SubclassRoutesThroughTheMapAndUnsubclassRestores)
{
    HWND parent = MakeParent();
    HWND control = CreateWindowExA(0, "EDIT", "before", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20,
                                   parent, (HMENU)3, GetModuleHandleA(nullptr), nullptr);
    // Read before subclassing, because afterwards the window reports VekWindowProc and this value
    // is the only reference for the restored state.
    LONG_PTR ownProc = GetWindowLongPtrA(control, GWLP_WNDPROC);

    CReflectTarget wrapper;
    wrapper.SubclassWindow(control);
    EXPECT_EQ(control, wrapper.m_hwnd);
    EXPECT_EQ((WNDPROC)ownProc, wrapper.m_prevWndProc);
    EXPECT_EQ((LONG_PTR)&wrapper, GetWindowLongPtrA(control, GWLP_USERDATA));
    EXPECT_EQ((LONG_PTR)VekWindowProc, GetWindowLongPtrA(control, GWLP_WNDPROC));
    EXPECT_EQ(0x5151, SendMessageA(control, WM_APP + 9, 0, 0));
    // Unhandled messages reach the control's own procedure.
    SetWindowTextA(control, "after");
    EXPECT_EQ("after", WindowText(control));

    EXPECT_EQ(control, wrapper.UnsubclassWindow());
    EXPECT_EQ(nullptr, wrapper.m_hwnd);
    EXPECT_EQ(0, GetWindowLongPtrA(control, GWLP_USERDATA));
    EXPECT_EQ(ownProc, GetWindowLongPtrA(control, GWLP_WNDPROC));
    // The message that gave 0x5151 before now ends in the edit control's own procedure, which does
    // not know it.
    EXPECT_EQ(0, SendMessageA(control, WM_APP + 9, 0, 0));

    // A window that was never subclassed: the handle comes back, nothing changes.
    CWnd attached;
    // Attach stores just the handle and saves no previous procedure. UnsubclassWindow therefore
    // has nothing to restore, and m_hwnd stays set, whereas a real unsubclass clears it.
    attached.Attach(control);
    EXPECT_EQ(control, attached.UnsubclassWindow());
    EXPECT_EQ(control, attached.m_hwnd);
    EXPECT_EQ(ownProc, GetWindowLongPtrA(control, GWLP_WNDPROC));

    CWnd none;
    // A null handle leaves the object empty, with no previous procedure recorded.
    none.SubclassWindow(nullptr);
    EXPECT_EQ(nullptr, none.m_hwnd);
    EXPECT_EQ(nullptr, none.m_prevWndProc);
    DestroyWindow(parent);
}

// Deleting an object before its window must not leave the window pointing at freed memory. User
// data is cleared, and a subclassed control also gets its earlier procedure back.
TEST(Window, DestructorUnbindsAWindowStillBound)
{
    CProbeWnd* frame = new CProbeWnd;
    ASSERT_EQ(1, frame->Create(0, 0, 200, 100, "late", IDR_MAIN));
    // Copied out because the object is gone after the delete, while the window is still needed for
    // the checks.
    HWND h = frame->m_hwnd;
    delete frame;
    ASSERT_TRUE(IsWindow(h));
    EXPECT_EQ(0, GetWindowLongPtrA(h, GWLP_USERDATA));
    // A late message finds no object and goes to the default procedure.
    EXPECT_EQ(0, SendMessageA(h, kMsgResult, 0, 0));
    DestroyWindow(h);

    // A subclassed control gets its own procedure back.
    HWND parent = MakeParent();
    HWND control = CreateWindowExA(0, "EDIT", "x", WS_CHILD, 0, 0, 10, 10, parent, (HMENU)1,
                                   GetModuleHandleA(nullptr), nullptr);
    LONG_PTR ownProc = GetWindowLongPtrA(control, GWLP_WNDPROC);
    CReflectTarget* wrapper = new CReflectTarget;
    wrapper->SubclassWindow(control);
    delete wrapper;
    EXPECT_EQ(0, GetWindowLongPtrA(control, GWLP_USERDATA));
    EXPECT_EQ(ownProc, GetWindowLongPtrA(control, GWLP_WNDPROC));
    // Setting and reading text goes through the edit's own procedure, so this shows that the
    // control still works as well as having the right address.
    SetWindowTextA(control, "still an edit");
    EXPECT_EQ("still an edit", WindowText(control));

    // A wrapper that only attached leaves a foreign user-data value alone.
    SetWindowLongPtrA(control, GWLP_USERDATA, 0x1357);
    {
        // Declared in an inner block so that its destructor runs before the user data is read
        // again.
        CWnd attached;
        attached.Attach(control);
    }
    EXPECT_EQ(0x1357, GetWindowLongPtrA(control, GWLP_USERDATA));
    DestroyWindow(parent);
}

// Detach and Attach change only m_hwnd. The window finds its object through user data, so it keeps
// answering 77 for frame while detached, and while another wrapper holds the same handle.
TEST(Window, AttachAndDetachLeaveTheBindingAlone)
{
    CProbeWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 100, 100, "detach", IDR_MAIN));
    HWND h = frame.m_hwnd;
    EXPECT_EQ(h, frame.Detach());
    EXPECT_EQ(nullptr, frame.m_hwnd);
    EXPECT_EQ((LONG_PTR)&frame, GetWindowLongPtrA(h, GWLP_USERDATA));
    EXPECT_EQ(77, SendMessageA(h, kMsgResult, 0, 0));

    CWnd other;
    EXPECT_EQ(1, other.Attach(h));
    EXPECT_EQ(h, other.m_hwnd);
    EXPECT_EQ((LONG_PTR)&frame, GetWindowLongPtrA(h, GWLP_USERDATA));
    // The handle goes back to the bound object before the window is destroyed, so frame again
    // matches its window during destruction.
    other.Detach();
    frame.Attach(h);
    DestroyWindow(h);
}

// A tooltip asks for its text with WM_NOTIFY; the id in the header is used as the string resource
// id. The answer does not depend on a bound object, as the row for the unbound window shows.
TEST(Window, TooltipTextRequestLoadsTheStringResource)
{
    CProbeWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 100, 100, "tips", IDR_MAIN));
    CWnd unbound;
    // The null creation parameter leaves this window without an object, while it still has the
    // framework's window procedure.
    ASSERT_EQ(1, unbound.Create(nullptr, "unbound", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr));

    struct Row { int line; HWND target; UINT id; std::string expect; };
    const Row rows[] = {
        { __LINE__, frame.m_hwnd, IDS_TIP, "Tip of tool 500" },
        { __LINE__, frame.m_hwnd, IDS_LONG, std::string(
              "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ"
              "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVW") },
        { __LINE__, frame.m_hwnd, IDS_MISSING, "" },
        { __LINE__, unbound.m_hwnd, IDS_TIP, "Tip of tool 500" },
    };
    // Guards the table itself: three alphabets of 26 and a further 49 letters make 127.
    ASSERT_EQ(127u, rows[1].expect.size()) << "the long string is cut to 127";
    char* previous = nullptr;
    for (const Row& row : rows) {
        NMTTDISPINFOA info = {};
        info.hdr.code = TTN_NEEDTEXTA;
        info.hdr.idFrom = row.id;
        // A visible start text, so that the empty answer for the missing string is known to have
        // been written and not simply left over.
        info.lpszText = (char*)"Overwrite Me";
        EXPECT_EQ(0, SendMessageA(row.target, WM_NOTIFY, row.id, (LPARAM)&info)) << row.line;
        ASSERT_NE(nullptr, info.lpszText);
        EXPECT_EQ(row.expect, info.lpszText) << "line " << row.line;
        if (previous != nullptr) {
            // Each answer overwrites the one before it, so the text is compared above before the
            // next request is sent. A caller that needs it longer must copy it.
            EXPECT_EQ(previous, info.lpszText) << "one shared buffer";
        }
        previous = info.lpszText;
    }
    DestroyWindow(unbound.m_hwnd);
    DestroyWindow(frame.m_hwnd);
}

// A child of a tab control is placed relative to the page area below the tabs, while other
// children use plain client coordinates. Here the page starts at (4, 24), so (10, 10) becomes (14,
// 34); the size is not changed.
TEST(Window, MoveWindowInsideATabControlUsesItsPageArea)
{
    CWnd parent;
    parent.Attach(MakeParent(400, 300));
    CTabCtrl tab;
    ASSERT_EQ(1, tab.Create(0, 10, 10, 300, 200, &parent, 5));
    HWND inTab = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, tab.m_hwnd,
                                 (HMENU)1, GetModuleHandleA(nullptr), nullptr);
    HWND plainChild = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                      parent.m_hwnd, (HMENU)2, GetModuleHandleA(nullptr), nullptr);
    CWnd a, b;
    a.Attach(inTab);
    b.Attach(plainChild);

    struct Row { int line; CWnd* w; int x, y; LONG left, top; };
    const Row rows[] = {
        { __LINE__, &a, 10, 10, 14, 34 },
        { __LINE__, &a, 0, 0, 4, 24 },
        { __LINE__, &b, 10, 10, 10, 10 },
    };
    for (const Row& row : rows) {
        row.w->MoveWindow(row.x, row.y, 50, 20);
        RECT r = RectInParent(row.w->m_hwnd);
        EXPECT_EQ(row.left, r.left) << "line " << row.line;
        EXPECT_EQ(row.top, r.top) << "line " << row.line;
        EXPECT_EQ(50, r.right - r.left) << "line " << row.line;
        EXPECT_EQ(20, r.bottom - r.top) << "line " << row.line;
    }
    CWnd none;
    // Without a window the call reports 0 and does nothing else.
    EXPECT_EQ(0, none.MoveWindow(1, 2, 3, 4));
    DestroyWindow(parent.m_hwnd);
}

// SetWindowPos takes y as the gap between the bottoms of the window and its parent: top = client
// height - height - y. With a client height of 200, a height of 20 and y of 30, the top is 150.
TEST(Window, SetWindowPosMeasuresFromTheBottom)
{
    CWnd parent;
    parent.Attach(MakeParent(300, 200));
    RECT client;
    GetClientRect(parent.m_hwnd, &client);
    // The expected tops 180 and 150 are written out for a client height of 200, so the test stops
    // here if the popup has another one.
    ASSERT_EQ(200, client.bottom);
    CTabCtrl tab;
    ASSERT_EQ(1, tab.Create(0, 0, 0, 250, 150, &parent, 5));
    RECT tabClient;
    GetClientRect(tab.m_hwnd, &tabClient);

    CWnd a, b;
    a.Attach(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent.m_hwnd, (HMENU)1,
                             GetModuleHandleA(nullptr), nullptr));
    b.Attach(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, tab.m_hwnd, (HMENU)2,
                             GetModuleHandleA(nullptr), nullptr));
    struct Row { int line; CWnd* w; int x, y, h; LONG left, top; };
    const Row rows[] = {
        { __LINE__, &a, 0, 0, 20, 0, 180 },
        { __LINE__, &a, 7, 30, 20, 7, 150 },
        { __LINE__, &b, 10, 0, 20, 14, tabClient.bottom - 20 - 4 },
    };
    for (const Row& row : rows) {
        row.w->SetWindowPos(nullptr, row.x, row.y, 40, row.h, SWP_NOZORDER);
        RECT r = RectInParent(row.w->m_hwnd);
        EXPECT_EQ(row.left, r.left) << "line " << row.line;
        EXPECT_EQ(row.top, r.top) << "line " << row.line;
        EXPECT_EQ(row.h, r.bottom - r.top) << "line " << row.line;
    }
    DestroyWindow(parent.m_hwnd);
}

// A window without a parent is measured from the bottom of the desktop.
TEST(Window, SetWindowPosOfATopLevelWindowMeasuresFromTheScreensBottom)
{
    // Read from the running system because the screen height differs between machines; the
    // expected top is computed from it.
    RECT desktop;
    ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &desktop));
    CWnd top;
    top.Attach(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr));
    ASSERT_NE(nullptr, top.m_hwnd);
    top.SetWindowPos(nullptr, 3, 30, 40, 20, SWP_NOZORDER);
    RECT r;
    GetWindowRect(top.m_hwnd, &r);
    EXPECT_EQ(3, r.left);
    EXPECT_EQ(desktop.bottom - 20 - 30, r.top);
    EXPECT_EQ(20, r.bottom - r.top);
    DestroyWindow(top.m_hwnd);
}

// The form of GetWindowTextA without arguments returns a reference to m_text, not a copy, so a
// later call also changes what an earlier reference shows.
TEST(Window, WindowTextAndRects)
{
    CWnd w;
    w.Attach(MakeParent(120, 80));
    w.SetWindowTextA("first text");
    CString& one = w.GetWindowTextA();
    EXPECT_STREQ("first text", (const char*)one);
    // 300 characters check that the text is not cut to some fixed length on the way in or out.
    std::string longText(300, 'q');
    w.SetWindowTextA(longText.c_str());
    CString& two = w.GetWindowTextA();
    EXPECT_EQ(&one, &two);
    EXPECT_EQ(&w.m_text, &two);
    // Read through the first reference on purpose: it now shows the long text, since both
    // references name the same string.
    EXPECT_EQ(longText, (const char*)one);
    EXPECT_EQ(300, w.GetWindowTextLengthA());
    char buffer[8] = "Overwr";
    // Eight bytes hold seven characters and the terminator, and the returned count leaves the
    // terminator out.
    EXPECT_EQ(7, w.GetWindowTextA(buffer, sizeof buffer));
    EXPECT_STREQ("qqqqqqq", buffer);

    CRect rect;
    w.GetWindowRect(rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(120, rect.right);
    EXPECT_EQ(80, rect.bottom);
    w.GetClientRect(rect);
    // The popup has no border, so its client area is as wide as the window.
    EXPECT_EQ(120, rect.right);

    // Without a window: the rectangle stays, text and show calls are harmless.
    CWnd none;
    // Four different values, so that a cleared, partly written or swapped rectangle would be
    // noticed.
    CRect sentinel(1, 2, 3, 4);
    none.GetWindowRect(sentinel);
    none.GetClientRect(sentinel);
    EXPECT_EQ(1, sentinel.left);
    EXPECT_EQ(2, sentinel.top);
    EXPECT_EQ(3, sentinel.right);
    EXPECT_EQ(4, sentinel.bottom);
    none.SetWindowTextA("nowhere");
    EXPECT_EQ(1, none.ShowWindow(SW_SHOW));
    EXPECT_EQ(1, w.ShowWindow(SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(w.m_hwnd));

    w.SetTextColor(RGB(1, 2, 3));
    w.SetBkColor(RGB(4, 5, 6));
    EXPECT_EQ(RGB(1, 2, 3), w.m_textColor);
    EXPECT_EQ(RGB(4, 5, 6), w.m_bkColor);
    DestroyWindow(w.m_hwnd);
}

// The parent wrapper is made on the first call and kept in m_parentWrapper. It is not refreshed,
// so after SetParent it still holds the first parent's handle.
TEST(Window, GetParentKeepsItsFirstWrapper)
{
    HWND first = MakeParent();
    HWND second = MakeParent();
    CWnd child;
    child.Attach(CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, first, (HMENU)1,
                                 GetModuleHandleA(nullptr), nullptr));
    CWnd* wrapper = child.GetParent();
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(first, wrapper->m_hwnd);
    SetParent(child.m_hwnd, second);
    EXPECT_EQ(wrapper, child.GetParent());
    EXPECT_EQ(first, child.GetParent()->m_hwnd);
    delete wrapper;   // the framework never deletes it
    // Cleared after the delete so that child does not keep a pointer to freed memory.
    child.m_parentWrapper = nullptr;
    DestroyWindow(first);
    DestroyWindow(second);
}

// The control's window class decides which wrapper class is made; classes outside the four known
// ones give null. The caller owns each wrapper returned.
TEST(Window, CWndGetDlgItemMakesANewWrapperOfTheControlsClass)
{
    HWND parent = MakeParent();
    // The reference objects never get a window. They serve only to compare virtual tables with the
    // wrappers that GetDlgItem makes.
    struct Row { int line; const char* className; int id; CWnd* reference; };
    CButton button;
    CEdit edit;
    CListBox list;
    CStatic text;
    const Row rows[] = {
        { __LINE__, "BUTTON", 11, &button },
        { __LINE__, "Edit", 12, &edit },
        { __LINE__, "listbox", 13, &list },
        { __LINE__, "STATIC", 14, &text },
        { __LINE__, "COMBOBOX", 15, nullptr },
        { __LINE__, "SysTabControl32", 16, nullptr },
    };
    for (const Row& row : rows)
        CreateWindowExA(0, row.className, "", WS_CHILD, 0, 0, 10, 10, parent, (HMENU)(INT_PTR)row.id,
                        GetModuleHandleA(nullptr), nullptr);
    CWnd owner;
    owner.Attach(parent);
    for (const Row& row : rows) {
        CWnd* first = owner.GetDlgItem(row.id);
        CWnd* second = owner.GetDlgItem(row.id);
        if (row.reference == nullptr) {
            EXPECT_EQ(nullptr, first) << "line " << row.line;
            continue;
        }
        ASSERT_NE(nullptr, first) << "line " << row.line;
        EXPECT_TRUE(SameClass(row.reference, first)) << "line " << row.line;
        EXPECT_EQ(GetDlgItem(parent, row.id), first->m_hwnd);
        EXPECT_NE(first, second) << "a new wrapper each call";
        EXPECT_EQ(0, GetWindowLongPtrA(first->m_hwnd, GWLP_USERDATA)) << "not subclassed";
        // Deleting the wrappers frees the objects only; the controls live on until the parent is
        // destroyed.
        delete first;
        delete second;
    }
    EXPECT_EQ(nullptr, owner.GetDlgItem(IDC_MISSING));
    DestroyWindow(parent);
}

// The font is read back with GetObjectA, which returns the description it was created with, so the
// values do not depend on which fonts are installed.
TEST(Window, SetFontCreatesTheDescribedFont)
{
    CWnd w;
    w.Attach(CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                             GetModuleHandleA(nullptr), nullptr));
    w.SetFont("Arial", 13);
    HFONT font = (HFONT)SendMessageA(w.m_hwnd, WM_GETFONT, 0, 0);
    ASSERT_NE(nullptr, font);
    LOGFONTA lf;
    // The fill pattern makes a field that GetObjectA did not write stand out from a genuine zero.
    memset(&lf, 0x5A, sizeof lf);
    ASSERT_EQ((int)sizeof lf, GetObjectA(font, sizeof lf, &lf));
    // A negative height asks for a character height of 13 rather than a cell height, which would
    // include the internal leading.
    EXPECT_EQ(-13, lf.lfHeight);
    EXPECT_EQ(0, lf.lfWidth);
    EXPECT_EQ(400, lf.lfWeight);
    EXPECT_EQ(0, lf.lfItalic);
    EXPECT_EQ(ANSI_CHARSET, lf.lfCharSet);
    EXPECT_EQ(OUT_STROKE_PRECIS, lf.lfOutPrecision);
    EXPECT_EQ(CLIP_STROKE_PRECIS, lf.lfClipPrecision);
    EXPECT_EQ(DRAFT_QUALITY, lf.lfQuality);
    EXPECT_EQ(0x22, lf.lfPitchAndFamily);
    EXPECT_STREQ("Arial", lf.lfFaceName);
    DestroyWindow(w.m_hwnd);
    // WM_SETFONT does not pass ownership to the control, so the test deletes the font, and only
    // after the window using it is gone.
    DeleteObject(font);
}

TEST(Window, FrameMenuIsWrappedOnceAndPlainWindowsHaveNone)
{
    CWnd plain;
    EXPECT_EQ(nullptr, plain.GetMenu());

    CFrameWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 200, 100, "menu", IDR_MAIN));
    // The first call makes the wrapper and stores it in m_menu; later calls return the same
    // object. The test deletes it at the end.
    CMenu* menu = frame.GetMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(::GetMenu(frame.m_hwnd), menu->m_hmenu);
    EXPECT_EQ(menu, frame.GetMenu());
    EXPECT_EQ(menu, frame.m_menu);
    DestroyWindow(frame.m_hwnd);
    delete menu;
}

TEST(Window, FullFormCreateIsTopLevelWithTheNamedMenu)
{
    CFrameWnd owner;
    ASSERT_EQ(1, owner.Create(0, 0, 100, 100, "owner", IDR_MAIN));
    CProbeWnd frame;
    // A null class and title take the defaults, and "256" names the menu. The owner given here
    // does not become the window's parent or owner, and the last argument is replaced by the
    // framework's creation record.
    ASSERT_EQ(1, frame.Create(nullptr, nullptr, WS_OVERLAPPED | WS_CAPTION, 5, 6, 150, 120,
                              &owner, "256", WS_EX_TOOLWINDOW, (void*)0x1234));
    EXPECT_EQ(1, frame.created);
    EXPECT_NE((void*)0x1234, frame.createParams) << "always the creation record";
    EXPECT_EQ("VEK Default Window", WindowText(frame.m_hwnd));
    EXPECT_EQ(nullptr, GetParent(frame.m_hwnd));
    EXPECT_EQ(nullptr, GetWindow(frame.m_hwnd, GW_OWNER));
    EXPECT_NE(nullptr, ::GetMenu(frame.m_hwnd));
    EXPECT_TRUE(GetWindowLongA(frame.m_hwnd, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    EXPECT_EQ(1, frame.m_isFrame);

    CProbeWnd noMenu;
    // With explicit names and no menu, the given title is used and the window has no menu, so the
    // menu above came from the name and not from the class.
    ASSERT_EQ(1, noMenu.Create("VEK_WINDOW", "titled", WS_OVERLAPPED, 0, 0, 100, 100, nullptr,
                               nullptr, 0, nullptr));
    EXPECT_EQ(nullptr, ::GetMenu(noMenu.m_hwnd));
    EXPECT_EQ("titled", WindowText(noMenu.m_hwnd));
    DestroyWindow(noMenu.m_hwnd);
    DestroyWindow(frame.m_hwnd);
    DestroyWindow(owner.m_hwnd);
}

// When the frame is resized it stretches the tool bar along the top and the status bar along the
// bottom, keeping their heights of 16 and 12. Its own GetClientRect then leaves out the space they
// take.
TEST(Window, FrameKeepsItsBarsAtTheEdges)
{
    CFrameWnd frame;
    ASSERT_EQ(1, frame.Create(0, 0, 300, 250, "bars", IDR_MAIN));
    CWnd tool, status;
    // Both bars start away from the edges and only 40 wide, so the positions checked below must
    // come from the frame's layout.
    tool.Attach(CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 50, 50, 40, 16,
                                frame.m_hwnd, (HMENU)1, GetModuleHandleA(nullptr), nullptr));
    status.Attach(CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 50, 50, 40, 12,
                                  frame.m_hwnd, (HMENU)2, GetModuleHandleA(nullptr), nullptr));
    // The bars must be known to the frame before the resize that follows, since that is what
    // triggers the layout.
    frame.m_toolBar = &tool;
    frame.m_statusBar = &status;
    ::MoveWindow(frame.m_hwnd, 0, 0, 320, 260, TRUE);

    RECT client;
    ::GetClientRect(frame.m_hwnd, &client);
    RECT t = RectInParent(tool.m_hwnd), s = RectInParent(status.m_hwnd);
    EXPECT_EQ(0, t.left);
    EXPECT_EQ(0, t.top);
    EXPECT_EQ(client.right, t.right);
    EXPECT_EQ(16, t.bottom - t.top);
    EXPECT_EQ(0, s.left);
    EXPECT_EQ(client.bottom - 12, s.top);
    EXPECT_EQ(client.right, s.right);
    EXPECT_EQ(client.bottom, s.bottom);

    // The client rectangle less the bars (CRect heights count both edges).
    CRect rect;
    frame.GetClientRect(rect);
    // A bar 16 high counts as 17 in a CRect, and the free area starts one further down, at 18. For
    // the status bar, 12 counts as 13, which is taken off the bottom.
    EXPECT_EQ(16 + 1 + 1, rect.top);
    EXPECT_EQ(client.bottom - (12 + 1), rect.bottom);

    frame.SetMessageText("status text");
    EXPECT_EQ("status text", WindowText(status.m_hwnd));
    frame.SetMessageText((UINT)IDS_TIP);
    EXPECT_EQ("Tip of tool 500", WindowText(status.m_hwnd));
    // An id without a string empties the status bar instead of leaving the previous text there.
    frame.SetMessageText((UINT)IDS_MISSING);
    EXPECT_EQ("", WindowText(status.m_hwnd));
    // The bars are locals that end before frame does, so the frame must let go of them first.
    frame.m_toolBar = frame.m_statusBar = nullptr;
    DestroyWindow(frame.m_hwnd);
}

TEST(Window, DefaultInitInstanceShowsAMainFrameAndExitInstanceDeletesIt)
{
    CWinApp* app = VekGetWinApp();
    ASSERT_NE(nullptr, app);
    // A required starting state: the test fills in the shared application object's main window
    // itself and sets it back to null at the end.
    ASSERT_EQ(nullptr, app->m_mainWindow);
    // The qualified call runs the base version even if the application class overrides
    // InitInstance.
    EXPECT_EQ(1, app->CWinApp::InitInstance());
    ASSERT_NE(nullptr, app->m_mainWindow);
    CFrameWnd reference;
    EXPECT_TRUE(SameClass(&reference, app->m_mainWindow));
    HWND h = app->m_mainWindow->m_hwnd;
    ASSERT_TRUE(IsWindow(h));
    EXPECT_TRUE(IsWindowVisible(h));
    EXPECT_EQ("VEK Default Window", WindowText(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(100, r.left);
    EXPECT_EQ(100, r.top);
    EXPECT_EQ(420, r.right - r.left);
    EXPECT_EQ(300, r.bottom - r.top);
    EXPECT_NE(nullptr, ::GetMenu(h));

    // ExitInstance deletes the object (our destructor unbinds the window) and
    // leaves the pointer as it was.
    int deaths = 0;
    CFrameWnd* made = static_cast<CFrameWnd*>(app->m_mainWindow);
    // The window goes first, while its object still exists; deleting the object alone would leave
    // the window on screen.
    DestroyWindow(made->m_hwnd);
    delete made;
    // A frame without a window is enough here, because only its deletion by ExitInstance is of
    // interest.
    app->m_mainWindow = new CCountedFrame(&deaths);
    CWnd* counted = app->m_mainWindow;
    app->ExitInstance();
    EXPECT_EQ(1, deaths);
    // Compares addresses only; the object has been deleted and must not be used through this
    // pointer.
    EXPECT_EQ(counted, app->m_mainWindow);
    // ExitInstance does not clear the pointer, so a second call without this line would delete the
    // same object again.
    app->m_mainWindow = nullptr;
    app->ExitInstance();  // nothing to delete
}

}  // namespace
