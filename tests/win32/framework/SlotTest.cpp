// The order of the virtual operations, which derived classes (the programs'
// dialogs among them) rely on. Read from member pointers: with this
// compiler's C++ ABI a pointer to a virtual member holds 1 + the byte offset
// of its slot, and a virtual destructor fills the first two slots.
#include <gtest/gtest.h>

#include <string.h>

#include "TestSupport.h"

namespace {

// The slot of a virtual member, numbered as in the class's documented order
// (the destructor is slot 1, its second entry makes Create land on 2); -1
// when the member is not virtual.
template <typename Member>
int Slot(Member member)
{
    // The two words of a member pointer under this ABI: ptr is the function address or the encoded
    // table offset, and adjust is the correction to the object pointer, which is not used here.
    struct { uintptr_t ptr; intptr_t adjust; } raw;
    // Stops the build if a compiler lays out member pointers in another way, since the numbers
    // read below would then mean nothing.
    static_assert(sizeof(member) == sizeof(raw), "two-word member pointers");
    // The bytes are copied because a member pointer cannot be cast to an integer.
    memcpy(&raw, &member, sizeof raw);
    // The encoded value for a virtual member is odd, as table offsets are multiples of the pointer
    // size and 1 is added. An even value is the plain address of a non-virtual function.
    if ((raw.ptr & 1) == 0)
        return -1;
    // With 8-byte pointers a value of 17 means offset 16, so the result is 16 / 8 = 2, the first
    // slot after the two destructor entries.
    return (int)((raw.ptr - 1) / sizeof(void*));
}

// The slot is worked out while the table is being built, so checking a row is a plain comparison
// of two ints.
struct Row { int line; int slot; int expect; };

// The row's own line is printed because every failure is raised from this one loop.
void CheckRows(const Row* rows, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        EXPECT_EQ(rows[i].expect, rows[i].slot) << "line " << rows[i].line;
}

TEST(Slots, CWndHasThirtyEightInOrder)
{
    // A virtual function added, removed or moved within CWnd shifts every later slot, so many rows
    // fail at once and the first failing line shows where the change lies. The casts pick one
    // overload of GetWindowTextA. The last two rows expect -1 and keep those members from being
    // made virtual.
    const Row rows[] = {
        { __LINE__, Slot(&CWnd::Create), 2 },
        { __LINE__, Slot(&CWnd::PreCreateWindow), 3 },
        { __LINE__, Slot(&CWnd::Attach), 4 },
        { __LINE__, Slot(&CWnd::Detach), 5 },
        { __LINE__, Slot(&CWnd::SubclassWindow), 6 },
        { __LINE__, Slot(&CWnd::UnsubclassWindow), 7 },
        { __LINE__, Slot(&CWnd::IsWindowEnabled), 8 },
        { __LINE__, Slot(&CWnd::EnableWindow), 9 },
        { __LINE__, Slot(&CWnd::SetFocus), 10 },
        { __LINE__, Slot(&CWnd::SetTextColor), 11 },
        { __LINE__, Slot(&CWnd::SetBkColor), 12 },
        { __LINE__, Slot(&CWnd::MoveWindow), 13 },
        { __LINE__, Slot(&CWnd::SetWindowPos), 14 },
        { __LINE__, Slot(&CWnd::BringWindowToTop), 15 },
        { __LINE__, Slot(&CWnd::GetWindowRect), 16 },
        { __LINE__, Slot(&CWnd::GetClientRect), 17 },
        { __LINE__, Slot(&CWnd::SetActiveView), 18 },
        { __LINE__, Slot(&CWnd::GetParent), 19 },
        { __LINE__, Slot(&CWnd::GetDlgItem), 20 },
        { __LINE__, Slot(&CWnd::UpdateWindow), 21 },
        { __LINE__, Slot(&CWnd::ShowWindow), 22 },
        { __LINE__, Slot(&CWnd::GetWindowDC), 23 },
        { __LINE__, Slot(&CWnd::SetWindowTextA), 24 },
        { __LINE__, Slot(static_cast<int (CWnd::*)(char*, int)>(&CWnd::GetWindowTextA)), 25 },
        { __LINE__, Slot(static_cast<CString& (CWnd::*)()>(&CWnd::GetWindowTextA)), 26 },
        { __LINE__, Slot(&CWnd::GetWindowTextLengthA), 27 },
        { __LINE__, Slot(&CWnd::SetFont), 28 },
        { __LINE__, Slot(&CWnd::GetMenu), 29 },
        { __LINE__, Slot(&CWnd::SetTimer), 30 },
        { __LINE__, Slot(&CWnd::KillTimer), 31 },
        { __LINE__, Slot(&CWnd::MessageBoxA), 32 },
        { __LINE__, Slot(&CWnd::SendMessageA), 33 },
        { __LINE__, Slot(&CWnd::PostMessageA), 34 },
        { __LINE__, Slot(&CWnd::OnActivate), 35 },
        { __LINE__, Slot(&CWnd::OnClose), 36 },
        { __LINE__, Slot(&CWnd::OnCreate), 37 },
        { __LINE__, Slot(&CWnd::GetMessageMap), 38 },
        { __LINE__, Slot(&CWnd::DestroyWindow), -1 },
        { __LINE__, Slot(&CWnd::ProcessMessageMap), -1 },
    };
    CheckRows(rows, sizeof rows / sizeof rows[0]);
}

TEST(Slots, FrameAndDialogAddTheirOwnAfterCWnds)
{
    // Create is overloaded, and the address of an overloaded member needs an exact type to select
    // one version. These aliases supply the type for the casts below.
    typedef int (CFrameWnd::*FramePosition)(int, int, int, int, const char*, UINT);
    typedef int (CFrameWnd::*FrameFull)(const char*, const char*, DWORD, int, int, int, int,
                                        CWnd*, const char*, DWORD, void*);
    typedef int (CDialog::*DialogByNumber)(int, CWnd*);
    typedef int (CDialog::*DialogByName)(const char*, CWnd*);
    // CWnd ends at slot 38, so the frame and the dialog each start their own functions at 39,
    // independently of each other. Functions inherited from CWnd keep their slot, as GetDlgItem
    // does at 20. CWinApp is numbered from 2 again, since its table does not continue that of
    // CWnd.
    const Row rows[] = {
        { __LINE__, Slot(static_cast<FramePosition>(&CFrameWnd::Create)), 39 },
        { __LINE__, Slot(static_cast<FrameFull>(&CFrameWnd::Create)), 40 },
        { __LINE__, Slot(&CFrameWnd::GetMenu), 29 },
        { __LINE__, Slot(&CFrameWnd::GetClientRect), 17 },
        { __LINE__, Slot(static_cast<DialogByNumber>(&CDialog::Create)), 39 },
        { __LINE__, Slot(static_cast<DialogByName>(&CDialog::Create)), 40 },
        { __LINE__, Slot(&CDialog::CenterWindow), 41 },
        { __LINE__, Slot(&CDialog::DoDataExchange), 42 },
        { __LINE__, Slot(&CDialog::DoModal), 43 },
        { __LINE__, Slot(&CDialog::EndDialog), 44 },
        { __LINE__, Slot(&CDialog::OnCancel), 45 },
        { __LINE__, Slot(&CDialog::OnInitDialog), 46 },
        { __LINE__, Slot(&CDialog::OnOK), 47 },
        { __LINE__, Slot(&CDialog::GetDlgItem), 20 },
        { __LINE__, Slot(&CDialog::GetMessageMap), 38 },
        { __LINE__, Slot(&CTabCtrl::GetClientRect), 17 },
        { __LINE__, Slot(&CWinApp::InitInstance), 2 },
        { __LINE__, Slot(&CWinApp::Run), 3 },
        { __LINE__, Slot(&CWinApp::ExitInstance), 4 },
    };
    CheckRows(rows, sizeof rows / sizeof rows[0]);
}

TEST(Slots, DataMembersInTheirOrder)
{
    // Later members lie at higher addresses.
    CWnd w;
    // Addresses are cast to const char* so that members of different types can be compared. Only
    // the order is checked, not the exact offsets, so padding between members does not matter.
    const char* order[] = {
        (const char*)&w.m_hwnd, (const char*)&w.m_bkColor, (const char*)&w.m_textColor,
        (const char*)&w.m_prevWndProc, (const char*)&w.m_isFrame, (const char*)&w.m_isDialog,
        (const char*)&w.m_parentWrapper, (const char*)&w.m_parentHwnd, (const char*)&w.m_text,
    };
    // Starts at 1 because each entry is compared with the one before it. If every neighbouring
    // pair rises, the whole list is in order.
    for (size_t i = 1; i < sizeof order / sizeof order[0]; ++i)
        EXPECT_LT(order[i - 1], order[i]) << "CWnd member " << i;

    CDialog d;
    // m_text closes the CWnd list above, so this places the dialog's own members after the
    // inherited ones. m_templateName is an array and gives its address without an ampersand.
    EXPECT_LT((const char*)&d.m_text, (const char*)d.m_templateName);
    EXPECT_LT((const char*)d.m_templateName, (const char*)&d.m_dialogParent);
    EXPECT_LT((const char*)&d.m_dialogParent, (const char*)&d.m_controls);
    // The size is fixed at 64 bytes, which leaves 63 characters for the name and one for the
    // terminator.
    EXPECT_EQ(64u, sizeof d.m_templateName);

    CFrameWnd f;
    // The same link for the frame: its members follow the last CWnd member, in the order frame
    // handle, menu, status bar, tool bar.
    EXPECT_LT((const char*)&f.m_text, (const char*)&f.m_frameHwnd);
    EXPECT_LT((const char*)&f.m_frameHwnd, (const char*)&f.m_menu);
    EXPECT_LT((const char*)&f.m_menu, (const char*)&f.m_statusBar);
    EXPECT_LT((const char*)&f.m_statusBar, (const char*)&f.m_toolBar);

    // The existing application object is used, and only the addresses of its members are taken, so
    // its state is not changed.
    CWinApp* app = VekGetWinApp();
    const char* appOrder[] = {
        (const char*)&app->m_showCommand, (const char*)&app->m_instance,
        (const char*)&app->m_appName, (const char*)&app->m_exeName,
        (const char*)&app->m_profileName, (const char*)&app->m_commandLine,
        (const char*)&app->m_mainWindow, (const char*)&app->m_message,
        (const char*)&app->m_spareString, (const char*)&app->m_profileString,
    };
    for (size_t i = 1; i < sizeof appOrder / sizeof appOrder[0]; ++i)
        EXPECT_LT(appOrder[i - 1], appOrder[i]) << "CWinApp member " << i;

    // An empty CDC is enough, as only member addresses are needed. The four wrappers for replaced
    // objects come after the handles and the last position.
    CDC dc;
    const char* dcOrder[] = {
        (const char*)&dc.m_hdc, (const char*)&dc.m_hwnd, (const char*)&dc.m_lastPosition,
        (const char*)&dc.m_oldBrush, (const char*)&dc.m_oldPen, (const char*)&dc.m_oldFont,
        (const char*)&dc.m_oldBitmap,
    };
    for (size_t i = 1; i < sizeof dcOrder / sizeof dcOrder[0]; ++i)
        EXPECT_LT(dcOrder[i - 1], dcOrder[i]) << "CDC member " << i;
    CGdiObject g;
    // The ownership flag lies before the handle it describes.
    EXPECT_LT((const char*)&g.m_owned, (const char*)&g.m_handle);
}

}  // namespace
