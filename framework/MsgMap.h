// Message maps: the per-class tables that route a window message to a member
// function of the window object.
//
// Each class with a map has a static VEK_MSGMAP `_messageMap` that points to
// its entry table `_messageEntries` and to the map of its base class, and
// overrides GetMessageMap to return it. A table ends with an entry whose
// handler is null. The search walks the most-derived map first, so a derived
// row hides the base row for the same message and identifier.
//
// Declaring a map:
//
//     class CMyDlg : public CDialog {
//         ...
//         VEK_DECLARE_MESSAGE_MAP()
//     };
//
//     VEK_BEGIN_MESSAGE_MAP(CMyDlg, CDialog)
//         { WM_SIZE, 0, 0, 0, SIG_VOID, VEK_HANDLER_VOID(&CMyDlg::OnSize) },
//         { WM_COMMAND, 0, 101, 101, SIG_VOID, VEK_HANDLER_VOID(&CMyDlg::OnBack) },
//     VEK_END_MESSAGE_MAP()
//
// The VEK_HANDLER_* macros check that the member has the shape its signature
// code calls, and store it as a VEK_PMSG. A virtual member is called through
// the object's virtual table, so an override in a derived class runs.
//
// This header and the search (MsgMap.cpp) use no window system call, so the
// search is also built and tested on the host.
#pragma once

#include <stdint.h>

class CWnd;
class CDC;

// Every handler is stored as a member of CWnd with no arguments and converted
// back to its real shape by the signature code before the call.
typedef void (CWnd::*VEK_PMSG)();

// Handler signature codes.
enum
{
    SIG_RESULT_DC_ID = 5,           // int (CDC* dc from wParam, int control id from lParam)
    SIG_RESULT_WPARAM_LPARAM = 9,   // intptr_t (uintptr_t wParam, intptr_t lParam)
    SIG_VOID = 11,                  // void ()                   result stays 0
    SIG_VOID_ID = 12,               // void (unsigned id)        result stays 0
    SIG_VOID_LPARAM = 28,           // void (intptr_t lParam)    result 1
    SIG_VOID_WPARAM_LPARAM = 29,    // void (uintptr_t, intptr_t) result 1
    SIG_RESULT = 32                 // int ()
};

// The real member shapes, one per signature code.
typedef int (CWnd::*VEK_PMSG_DC_ID)(CDC*, int);
typedef intptr_t (CWnd::*VEK_PMSG_WPARAM_LPARAM)(uintptr_t, intptr_t);
typedef void (CWnd::*VEK_PMSG_VOID)();
typedef void (CWnd::*VEK_PMSG_ID)(unsigned);
typedef void (CWnd::*VEK_PMSG_LPARAM)(intptr_t);
typedef void (CWnd::*VEK_PMSG_VOID_WPARAM_LPARAM)(uintptr_t, intptr_t);
typedef int (CWnd::*VEK_PMSG_RESULT)();

struct VEK_MSGMAP_ENTRY
{
    uint32_t message;   // window message number
    uint32_t code;      // notification code, 0 = any (command and notify messages only)
    uint32_t id;        // first identifier (low word of wParam), 0 = no lower bound
    uint32_t lastId;    // last identifier, 0 = no upper bound
    uint32_t signature; // SIG_* code
    VEK_PMSG handler;   // null ends the table
};

struct VEK_MSGMAP
{
    const VEK_MSGMAP* baseMap;          // null at the end of the chain
    const VEK_MSGMAP_ENTRY* entries;
};

// Message numbers the search needs; the same values as the platform's.
enum
{
    VEK_WM_COMMAND = 0x0111,
    VEK_WM_NOTIFY = 0x004E
};

// The head of the notification record that a notify message's lParam points
// to; laid out as the platform's (handle, identifier, code).
struct VEK_NOTIFY_HEADER
{
    void* from;
    uintptr_t idFrom;
    uint32_t code;
};

// 1 when the signature is one of the seven codes above.
int VekIsKnownSignature(uint32_t signature);

// The first entry along the chain that matches the message and carries a
// known signature code, or null. For the notify message lParam must point to
// a VEK_NOTIFY_HEADER (it is read only when an entry has a nonzero code).
const VEK_MSGMAP_ENTRY* VekFindMessageEntry(const VEK_MSGMAP* map, uint32_t message,
                                            uintptr_t wParam, intptr_t lParam);

// Stores a handler of the given shape; the inner cast checks the shape.
#define VEK_HANDLER_DC_ID(f)        reinterpret_cast<VEK_PMSG>(static_cast<VEK_PMSG_DC_ID>(f))
#define VEK_HANDLER_WPARAM_LPARAM(f) reinterpret_cast<VEK_PMSG>(static_cast<VEK_PMSG_WPARAM_LPARAM>(f))
#define VEK_HANDLER_VOID(f)         static_cast<VEK_PMSG>(f)
#define VEK_HANDLER_ID(f)           reinterpret_cast<VEK_PMSG>(static_cast<VEK_PMSG_ID>(f))
#define VEK_HANDLER_LPARAM(f)       reinterpret_cast<VEK_PMSG>(static_cast<VEK_PMSG_LPARAM>(f))
#define VEK_HANDLER_VOID_WPARAM_LPARAM(f) \
    reinterpret_cast<VEK_PMSG>(static_cast<VEK_PMSG_VOID_WPARAM_LPARAM>(f))
#define VEK_HANDLER_RESULT(f)       reinterpret_cast<VEK_PMSG>(static_cast<VEK_PMSG_RESULT>(f))

// Inside a class declaration (public).
#define VEK_DECLARE_MESSAGE_MAP()                           \
public:                                                     \
    static const VEK_MSGMAP _messageMap;                    \
    static const VEK_MSGMAP_ENTRY _messageEntries[];        \
    virtual const VEK_MSGMAP* GetMessageMap();

// In the class's source file, around the rows.
#define VEK_BEGIN_MESSAGE_MAP(theClass, baseClass)                          \
    const VEK_MSGMAP* theClass::GetMessageMap() { return &theClass::_messageMap; } \
    const VEK_MSGMAP theClass::_messageMap = { &baseClass::_messageMap, &theClass::_messageEntries[0] }; \
    const VEK_MSGMAP_ENTRY theClass::_messageEntries[] = {

#define VEK_END_MESSAGE_MAP()                                               \
        { 0, 0, 0, 0, 0, static_cast<VEK_PMSG>(nullptr) }                   \
    };
