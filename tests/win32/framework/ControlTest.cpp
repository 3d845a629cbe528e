// The control wrappers on real controls, and the menu wrapper.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "resource.h"

namespace {

// Gives each test a fresh parent window of 400 by 300 to create its controls in. Windows destroys
// child windows together with their parent, so TearDown removes the controls as well and the tests
// don't destroy them one by one.
class ControlTest : public ::testing::Test
{
protected:
    void SetUp() override { parent.Attach(MakeParent(400, 300)); }
    void TearDown() override { DestroyWindow(parent.m_hwnd); }
    CWnd parent;
};

TEST_F(ControlTest, EditCreateLimitAndPaste)
{
    CEdit edit;
    edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 5, 6, 120, 20, &parent, 31);
    ASSERT_NE(nullptr, edit.m_hwnd);
    EXPECT_EQ(parent.m_hwnd, edit.m_parentHwnd);
    EXPECT_EQ(parent.m_hwnd, GetParent(edit.m_hwnd));
    EXPECT_EQ(31, GetDlgCtrlID(edit.m_hwnd));
    EXPECT_EQ("Edit", ClassName(edit.m_hwnd));
    EXPECT_EQ("", WindowText(edit.m_hwnd));
    RECT r = RectInParent(edit.m_hwnd);
    EXPECT_EQ(5, r.left);
    EXPECT_EQ(6, r.top);

    edit.LimitText(5);
    EXPECT_EQ(5, SendMessageA(edit.m_hwnd, EM_GETLIMITTEXT, 0, 0));

    // Paste replaces the whole text with the clipboard's text.
    ASSERT_TRUE(OpenClipboard(parent.m_hwnd));
    EmptyClipboard();
    // The clipboard takes only movable global memory. Once SetClipboardData succeeds the block
    // belongs to the system, so it is not freed here.
    HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, 16);
    strcpy((char*)GlobalLock(data), "pasted");
    GlobalUnlock(data);
    SetClipboardData(CF_TEXT, data);
    CloseClipboard();
    // Lifts the earlier limit of 5, which would be too small for the six letters of "pasted".
    edit.LimitText(100);
    SetWindowTextA(edit.m_hwnd, "old text");
    // Puts the caret in the middle with nothing selected. An ordinary paste would then give
    // "oldpasted text", so the check can tell replacing from inserting.
    SendMessageA(edit.m_hwnd, EM_SETSEL, 3, 3);
    edit.Paste();
    EXPECT_EQ("pasted", WindowText(edit.m_hwnd));

    // No text on the clipboard: nothing changes.
    ASSERT_TRUE(OpenClipboard(parent.m_hwnd));
    EmptyClipboard();
    CloseClipboard();
    SetWindowTextA(edit.m_hwnd, "kept");
    edit.Paste();
    EXPECT_EQ("kept", WindowText(edit.m_hwnd));

    // Nothing is selected at this point, and the text has to survive all four calls.
    edit.Clear();
    edit.Cut();
    edit.Copy();
    edit.Undo();
    EXPECT_EQ("kept", WindowText(edit.m_hwnd));
    EXPECT_EQ(0, edit.SetTabStop(8));
}

TEST_F(ControlTest, ButtonCheck)
{
    CButton button;
    button.Create(WS_CHILD | BS_AUTOCHECKBOX, "Tick", 0, 0, 80, 20, &parent, 32);
    ASSERT_NE(nullptr, button.m_hwnd);
    EXPECT_EQ("Tick", WindowText(button.m_hwnd));
    EXPECT_EQ(parent.m_hwnd, button.m_parentHwnd);
    EXPECT_EQ(0, button.GetCheck());
    button.SetCheck(BST_CHECKED);
    EXPECT_EQ(BST_CHECKED, button.GetCheck());
    // Asks the control directly, so a wrapper that merely remembered the value would not pass.
    EXPECT_EQ(BST_CHECKED, SendMessageA(button.m_hwnd, BM_GETCHECK, 0, 0));
    button.SetCheck(BST_UNCHECKED);
    EXPECT_EQ(BST_UNCHECKED, button.GetCheck());
}

TEST_F(ControlTest, ListBoxOperations)
{
    CListBox list;
    // Created without the sort style, so items stay where they are put and the indexes below can
    // be predicted.
    list.Create(WS_CHILD | LBS_HASSTRINGS, 0, 0, 100, 100, &parent, 33);
    ASSERT_NE(nullptr, list.m_hwnd);
    EXPECT_EQ(parent.m_hwnd, list.m_parentHwnd);
    EXPECT_EQ("ListBox", ClassName(list.m_hwnd));

    EXPECT_EQ(0, list.AddString("alpha"));
    CString beta("beta");
    EXPECT_EQ(1, list.AddString(beta));
    EXPECT_EQ(2, list.AddString("gamma"));
    EXPECT_EQ(3, list.AddString("delta"));
    // The list is now alpha, inserted, beta, gamma, delta. Index -1 in the next insertion means
    // the end, which puts epsilon at 5 and makes six items.
    EXPECT_EQ(1, list.InsertString(1, "inserted"));
    CString epsilon("epsilon");
    EXPECT_EQ(5, list.InsertString(-1, epsilon));
    EXPECT_EQ(6, list.GetCount());

    char buffer[32] = "Overwrite Me";
    list.GetText(1, buffer);
    EXPECT_STREQ("inserted", buffer);
    EXPECT_EQ(8, list.GetTextLen(1));
    CString text("Overwrite Me");
    list.GetText(2, text);
    EXPECT_STREQ("beta", (const char*)text);
    list.GetText(99, text);
    EXPECT_STREQ("beta", (const char*)text) << "no such item: left unchanged";

    // SetText keeps the count and puts the new text at the index.
    list.SetText(3, "third");
    EXPECT_EQ(6, list.GetCount());
    list.GetText(3, text);
    EXPECT_STREQ("third", (const char*)text);
    // delta is still at 4, so the replacement neither shifted nor swallowed the item after it.
    list.GetText(4, text);
    EXPECT_STREQ("delta", (const char*)text);
    CString replaced("replaced");
    list.SetText(0, replaced);
    list.GetText(0, text);
    EXPECT_STREQ("replaced", (const char*)text);

    // Prefix and exact searches.
    EXPECT_EQ(1, list.FindString(-1, "ins", 0));
    // A nonzero last argument asks for the whole text, so "ins" no longer finds "inserted". The -1
    // in front starts the search at the top of the list.
    EXPECT_EQ(LB_ERR, list.FindString(-1, "ins", 1));
    EXPECT_EQ(1, list.FindString(-1, "inserted", 1));
    CString prefix("th");
    EXPECT_EQ(3, list.FindString(-1, prefix, 0));
    EXPECT_EQ(LB_ERR, list.FindString(-1, "zzz", 0));

    EXPECT_EQ(LB_ERR, list.GetCurSel());
    EXPECT_EQ(4, list.SelectString(-1, "del"));
    EXPECT_EQ(4, list.GetCurSel());
    CString eps("eps");
    EXPECT_EQ(5, list.SelectString(-1, eps));
    list.SetCurSel(2);
    EXPECT_EQ(2, list.GetCurSel());

    // Adds enough items to overflow the box; a list that fits completely could not be scrolled to
    // item 5. The count is now 26, which leaves 25 after the deletion below.
    for (int i = 0; i < 20; ++i)
        list.AddString("filler");
    EXPECT_EQ(0, list.GetTopIndex());
    EXPECT_NE(LB_ERR, list.SetTopIndex(5));
    EXPECT_EQ(5, list.GetTopIndex());

    list.DeleteString(0);
    EXPECT_EQ(25, list.GetCount());
    list.ResetContent();
    EXPECT_EQ(0, list.GetCount());
}

TEST_F(ControlTest, ListBoxMultipleSelection)
{
    CListBox list;
    list.Create(WS_CHILD | LBS_MULTIPLESEL | LBS_HASSTRINGS, 0, 0, 100, 100, &parent, 34);
    for (const char* s : {"a", "b", "c", "d"})
        list.AddString(s);
    // The flag comes first, the item second.
    list.SetSel(TRUE, 2);
    // Selected in the order 2, 0, yet reported by GetSelItems in list order.
    list.SetSel(TRUE, 0);
    EXPECT_EQ(2, list.GetSelCount());
    // The -7 marks entries that were not written: with two items selected, the third must keep it.
    int items[4] = {-7, -7, -7, -7};
    list.GetSelItems(4, items);
    EXPECT_EQ(0, items[0]);
    EXPECT_EQ(2, items[1]);
    EXPECT_EQ(-7, items[2]);
    list.SetSel(FALSE, 2);
    EXPECT_EQ(1, list.GetSelCount());
}

TEST_F(ControlTest, StaticCreateForms)
{
    CStatic plain;
    plain.Create(WS_CHILD | SS_LEFT, "Label", 7, 8, 60, 12, &parent, 35);
    ASSERT_NE(nullptr, plain.m_hwnd);
    EXPECT_EQ("Label", WindowText(plain.m_hwnd));
    EXPECT_EQ("Static", ClassName(plain.m_hwnd));
    EXPECT_EQ(parent.m_hwnd, plain.m_parentHwnd);

    // Both edges of the rectangle lie inside the control.
    CStatic boxed;
    // The width is 109 - 10 + 1 = 100 and the height 39 - 20 + 1 = 20, one more each than the
    // plain difference of the edges.
    CRect rect(10, 20, 109, 39);
    EXPECT_EQ(1, boxed.Create("Boxed", WS_CHILD, rect, &parent, 36));
    RECT r = RectInParent(boxed.m_hwnd);
    EXPECT_EQ(10, r.left);
    EXPECT_EQ(20, r.top);
    EXPECT_EQ(100, r.right - r.left);
    EXPECT_EQ(20, r.bottom - r.top);
    EXPECT_EQ(36, GetDlgCtrlID(boxed.m_hwnd));
}

TEST_F(ControlTest, TabControl)
{
    CTabCtrl tab;
    ASSERT_EQ(1, tab.Create(TCS_TABS, 10, 10, 200, 150, &parent, 37));
    EXPECT_EQ("SysTabControl32", ClassName(tab.m_hwnd));
    EXPECT_EQ(parent.m_hwnd, tab.m_parentHwnd);
    LONG style = GetWindowLongA(tab.m_hwnd, GWL_STYLE);
    // Masking both sides requires these style bits to be set and leaves the others open.
    EXPECT_EQ((LONG)0x54000000, style & (LONG)0x54000000);

    HFONT font = (HFONT)SendMessageA(tab.m_hwnd, WM_GETFONT, 0, 0);
    ASSERT_NE(nullptr, font);
    LOGFONTA lf;
    ASSERT_EQ((int)sizeof lf, GetObjectA(font, sizeof lf, &lf));
    EXPECT_STREQ("Helv", lf.lfFaceName);
    // A negative height measures the characters themselves, without the internal leading of the
    // cell.
    EXPECT_EQ(-6, lf.lfHeight);

    TCITEMA item = {};
    item.mask = TCIF_TEXT;
    char names[3][8] = {"zero", "one", "two"};
    for (int i = 0; i < 3; ++i) {
        item.pszText = names[i];
        // The wrapper reports success as 1 for each position and not the new index, which the
        // control's own message would return.
        EXPECT_EQ(1, tab.InsertItem(i, &item, 0));
    }
    EXPECT_EQ(3, tab.GetItemCount());
    EXPECT_EQ(0, tab.GetCurSel());
    // SetCurSel returns the tab selected before: 0 here, and 2 in the second call.
    EXPECT_EQ(0, tab.SetCurSel(2));
    EXPECT_EQ(2, tab.GetCurSel());
    EXPECT_EQ(2, tab.SetCurSel(1));

    char renamed[] = "uno";
    item.pszText = renamed;
    EXPECT_EQ(1, tab.SetItem(1, &item));
    char read[16] = "Overwrite Me";
    TCITEMA got = {};
    got.mask = TCIF_TEXT;
    got.pszText = read;
    got.cchTextMax = sizeof read;
    // Reads the text back by message, independently of the wrapper that set it.
    SendMessageA(tab.m_hwnd, TCM_GETITEMA, 1, (LPARAM)&got);
    EXPECT_STREQ("uno", read);
    EXPECT_EQ(0, tab.SetItem(9, &item));
    EXPECT_EQ(0, tab.InsertItem(-1, &item, 0)) << "the control refuses: -1";

    // The page area: the window rectangle less 10 on the right and 30 at the bottom.
    RECT window;
    GetWindowRect(tab.m_hwnd, &window);
    CRect rect;
    tab.GetClientRect(rect);
    // The edges are compared with GetWindowRect, so this GetClientRect gives screen coordinates
    // and not ones that start at zero.
    EXPECT_EQ(window.left, rect.left);
    EXPECT_EQ(window.top, rect.top);
    EXPECT_EQ(window.right - 10, rect.right);
    EXPECT_EQ(window.bottom - 30, rect.bottom);
}

TEST(Menu, WrapsWithoutOwning)
{
    HMENU bar = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAIN));
    ASSERT_NE(nullptr, bar);
    // The submenu belongs to the bar, so destroying the bar at the end destroys it too.
    HMENU file = GetSubMenu(bar, 0);
    {
        CMenu menu;
        EXPECT_EQ(nullptr, menu.m_hmenu);
        EXPECT_EQ(1, menu.Attach(file));
        EXPECT_EQ(file, menu.m_hmenu);
        // Both calls return the state before the change, so each line also confirms what the
        // previous one did. An unknown command gives -1.
        EXPECT_EQ((UINT)MF_ENABLED, menu.EnableMenuItem(ID_FILE_OPEN, MF_BYCOMMAND | MF_GRAYED));
        EXPECT_EQ((UINT)MF_GRAYED, menu.EnableMenuItem(ID_FILE_OPEN, MF_BYCOMMAND | MF_ENABLED));
        EXPECT_EQ((DWORD)MF_UNCHECKED, menu.CheckMenuItem(ID_FILE_EXIT, MF_BYCOMMAND | MF_CHECKED));
        EXPECT_EQ((DWORD)MF_CHECKED, menu.CheckMenuItem(ID_FILE_EXIT, MF_BYCOMMAND | MF_UNCHECKED));
        EXPECT_EQ((UINT)-1, menu.EnableMenuItem(9999, MF_BYCOMMAND | MF_GRAYED));
    }
    // The wrapper's scope has ended here, and the handle it was attached to must still be valid.
    EXPECT_TRUE(IsMenu(file)) << "destruction leaves the menu";
    DestroyMenu(bar);
}

}  // namespace
