// Dialogs from the test templates: modal results, the CDialog map rows,
// modeless owners, template numbers, the cached control wrappers, centring.
#include <gtest/gtest.h>

#include <functional>

#include "TestSupport.h"
#include "resource.h"

namespace {

// A dialog that runs a scripted step at the end of its initialisation.
class CScriptDlg : public CDialog
{
public:
    // The int and the const char* overloads pass the template straight to the matching CDialog
    // constructor, so the tests can name a template by number or by text.
    CScriptDlg(int templateNumber, CWnd* parent) : CDialog(templateNumber, parent) {}
    CScriptDlg(const char* templateName, CWnd* parent) : CDialog(templateName, parent) {}

    // State is copied before the step runs, because a step may call EndDialog and change what the
    // window and the wrapper report. The copies outlive the window, so tests can check them after
    // DoModal has returned.
    int OnInitDialog() override
    {
        ++initCalls;
        hwndAtInit = m_hwnd;
        userDataAtInit = GetWindowLongPtrA(m_hwnd, GWLP_USERDATA);
        isDialogAtInit = m_isDialog;
        ownerAtInit = GetWindow(m_hwnd, GW_OWNER);
        // The modeless tests leave step empty, and calling an empty std::function throws.
        if (step)
            step(this);
        return CDialog::OnInitDialog();
    }

    std::function<void(CScriptDlg*)> step;
    // The starting values tell "never ran" apart from a real result: isDialogAtInit begins at -1,
    // and ownerAtInit at 0xDEAD, because null is a valid answer for a dialog with no owner.
    int initCalls = 0;
    HWND hwndAtInit = nullptr;
    LONG_PTR userDataAtInit = 0;
    int isDialogAtInit = -1;
    HWND ownerAtInit = (HWND)0xDEAD;
};

// Overrides OnOK only; reached through the CDialog map row for command 1.
class COkDlg : public CScriptDlg
{
public:
    COkDlg() : CScriptDlg(IDD_SMALL, nullptr) {}
    // The base OnOK is not called, so the modal result is 42 when this override runs and cannot be
    // mistaken for the 1 that the plain dialog gives for IDOK.
    void OnOK() override
    {
        ++okCalls;
        EndDialog(42);
    }
    int okCalls = 0;
};

// Posts the command instead of sending it. The step runs inside OnInitDialog, so the message waits
// in the queue until initialisation has finished and the modal loop picks it up.
void PostCommand(CScriptDlg* dialog, int id)
{
    PostMessageA(dialog->m_hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

TEST(Dialog, ModalResultsOfTheMapRows)
{
    // Each row keeps its own __LINE__, so a failure inside the shared loop names the row that
    // caused it.
    struct Row { int line; std::function<void(CScriptDlg*)> step; int expect; };
    const Row rows[] = {
        { __LINE__, [](CScriptDlg* d) { PostCommand(d, IDOK); }, 1 },
        { __LINE__, [](CScriptDlg* d) { PostCommand(d, IDCANCEL); }, 0 },
        // Pressing the real buttons.
        { __LINE__, [](CScriptDlg* d) { PostMessageA(GetDlgItem(d->m_hwnd, IDOK), BM_CLICK, 0, 0); }, 1 },
        { __LINE__, [](CScriptDlg* d) { PostMessageA(GetDlgItem(d->m_hwnd, IDCANCEL), BM_CLICK, 0, 0); }, 0 },
        // The close box: the dialog manager turns it into command 2.
        { __LINE__, [](CScriptDlg* d) { PostMessageA(d->m_hwnd, WM_CLOSE, 0, 0); }, 0 },
        { __LINE__, [](CScriptDlg* d) { d->EndDialog(7); }, 7 },
    };
    for (const Row& row : rows) {
        // A new dialog for each row keeps initCalls and the recorded handles from carrying over.
        CScriptDlg dialog(IDD_SMALL, nullptr);
        dialog.step = row.step;
        EXPECT_EQ(row.expect, dialog.DoModal()) << "line " << row.line;
        EXPECT_EQ(1, dialog.initCalls) << "line " << row.line;
        EXPECT_NE(nullptr, dialog.hwndAtInit);
        EXPECT_EQ((LONG_PTR)&dialog, dialog.userDataAtInit) << "bound before OnInitDialog";
        EXPECT_EQ(1, dialog.isDialogAtInit);
        // The handle saved during initialisation is the one tested, so the check does not depend
        // on what m_hwnd holds after the modal run.
        EXPECT_FALSE(IsWindow(dialog.hwndAtInit)) << "modal dialog gone";
    }
}

TEST(Dialog, DerivedOnOKIsReachedThroughTheDialogRow)
{
    COkDlg dialog;
    // The step sees only a CScriptDlg pointer and posts a plain window message, so okCalls can
    // rise only if the dispatch reaches the derived override.
    dialog.step = [](CScriptDlg* d) { PostCommand(d, IDOK); };
    EXPECT_EQ(42, dialog.DoModal());
    EXPECT_EQ(1, dialog.okCalls);
}

TEST(Dialog, TemplatesAreNumbered)
{
    // A non-null name selects the text constructor and number is then ignored; a null name selects
    // the numeric one.
    struct Row { int line; const char* name; int number; int expect; };
    // Text is read as a leading decimal number: blanks and a plus sign before it and words after
    // it do no harm. Text without digits counts as 0, for which no template exists, so DoModal
    // gives -1. In the numeric row 0x10000 + 1009 is 66545, whose low 16 bits are 1009 again.
    const Row rows[] = {
        { __LINE__, "1009", 0, 1 },
        { __LINE__, "  1009", 0, 1 },
        { __LINE__, "+1009 trailing", 0, 1 },
        { __LINE__, "IDD_MAIN", 0, -1 },   // template 0
        { __LINE__, "", 0, -1 },
        { __LINE__, "9999", 0, -1 },
        { __LINE__, nullptr, 0x10000 + IDD_SMALL, 1 },   // low 16 bits
        { __LINE__, nullptr, IDD_SMALL, 1 },
    };
    for (const Row& row : rows) {
        CScriptDlg dialog = row.name != nullptr ? CScriptDlg(row.name, nullptr)
                                                : CScriptDlg(row.number, nullptr);
        dialog.step = [](CScriptDlg* d) { PostCommand(d, IDOK); };
        EXPECT_EQ(row.expect, dialog.DoModal()) << "line " << row.line;
        // When the template cannot be loaded no window is created, so OnInitDialog must not have
        // run at all.
        EXPECT_EQ(row.expect == 1 ? 1 : 0, dialog.initCalls) << "line " << row.line;
    }
    // The temporary string dies at the end of this statement, so the dialog has to hold its own
    // copy. The array has 64 bytes, so 100 digits are cut to 63 plus the terminator.
    CDialog longName(std::string(100, '7').c_str(), nullptr);
    EXPECT_EQ(63u, strlen(longName.m_templateName));
    // A number is kept as decimal text, so both constructors end up with the same kind of template
    // name.
    CDialog numbered(1234, nullptr);
    EXPECT_STREQ("1234", numbered.m_templateName);
    CDialog empty;
    EXPECT_STREQ("", empty.m_templateName);
    EXPECT_EQ(nullptr, empty.m_dialogParent);
}

TEST(Dialog, ModalOwnerIsTheParentElseTheMainFrame)
{
    CFrameWnd owner;
    ASSERT_EQ(1, owner.Create(0, 0, 100, 100, "owner", IDR_MAIN));
    CFrameWnd mainFrame;
    ASSERT_EQ(1, mainFrame.Create(0, 0, 100, 100, "main", IDR_MAIN));
    CWinApp* app = VekGetWinApp();

    {
        CScriptDlg dialog(IDD_SMALL, &owner);
        dialog.step = [](CScriptDlg* d) { PostCommand(d, IDOK); };
        // m_dialogParent holds the window handle of the parent, not a pointer to its wrapper.
        EXPECT_EQ(owner.m_hwnd, dialog.m_dialogParent);
        EXPECT_EQ(1, dialog.DoModal());
        EXPECT_EQ(owner.m_hwnd, dialog.ownerAtInit);
    }
    {
        // With neither a parent nor a main window set, the dialog has no owner. This case must
        // come before m_mainWindow is assigned below.
        CScriptDlg dialog(IDD_SMALL, nullptr);
        dialog.step = [](CScriptDlg* d) { PostCommand(d, IDOK); };
        EXPECT_EQ(1, dialog.DoModal());
        EXPECT_EQ(nullptr, dialog.ownerAtInit);
    }
    app->m_mainWindow = &mainFrame;
    {
        CScriptDlg dialog(IDD_SMALL, nullptr);
        dialog.step = [](CScriptDlg* d) { PostCommand(d, IDOK); };
        EXPECT_EQ(1, dialog.DoModal());
        // The fallback owner is read from the main window's m_frameHwnd, whereas an explicit
        // parent is matched by its m_hwnd.
        EXPECT_EQ(mainFrame.m_frameHwnd, dialog.ownerAtInit);
    }
    // The application object outlives this test while mainFrame is a local, so the pointer must be
    // cleared before the frame goes away.
    app->m_mainWindow = nullptr;
    DestroyWindow(mainFrame.m_hwnd);
    DestroyWindow(owner.m_hwnd);
}

TEST(Dialog, ModelessCreateByNumberUsesOnlyItsOwnParent)
{
    CFrameWnd owner;
    ASSERT_EQ(1, owner.Create(0, 0, 100, 100, "owner", IDR_MAIN));
    struct Row { int line; CWnd* constructorParent; CWnd* createParent; HWND expectOwner; };
    // Only the createParent column decides the expected owner. The second row shows it: a
    // constructor parent alone still leaves the dialog unowned.
    const Row rows[] = {
        { __LINE__, &owner, &owner, owner.m_hwnd },
        { __LINE__, &owner, nullptr, nullptr },     // the constructor's parent is not used
        { __LINE__, nullptr, &owner, owner.m_hwnd },
        { __LINE__, nullptr, nullptr, nullptr },
    };
    for (const Row& row : rows) {
        CScriptDlg dialog(IDD_SMALL, row.constructorParent);
        ASSERT_EQ(1, dialog.Create(IDD_MODELESS, row.createParent)) << "line " << row.line;
        // Creating by number replaces the template name given to the constructor: it held 1009 for
        // IDD_SMALL and now holds 1005.
        EXPECT_STREQ("1005", dialog.m_templateName);
        EXPECT_EQ(row.expectOwner, dialog.m_dialogParent) << "line " << row.line;
        EXPECT_EQ(row.expectOwner, GetWindow(dialog.m_hwnd, GW_OWNER)) << "line " << row.line;
        EXPECT_EQ(dialog.m_hwnd, dialog.hwndAtInit);
        EXPECT_EQ(1, dialog.initCalls);
        EXPECT_EQ("Modeless", WindowText(dialog.m_hwnd));
        EXPECT_FALSE(IsWindowVisible(dialog.m_hwnd)) << "the template is not visible";
        // The window is destroyed in each pass while its wrapper still exists, since the wrapper
        // goes out of scope at the end of the loop body.
        DestroyWindow(dialog.m_hwnd);
    }
    DestroyWindow(owner.m_hwnd);
}

TEST(Dialog, ModelessCreateByNameFallsBackToConstructorParentThenMainFrame)
{
    CFrameWnd owner, other, mainFrame;
    ASSERT_EQ(1, owner.Create(0, 0, 100, 100, "owner", IDR_MAIN));
    ASSERT_EQ(1, other.Create(0, 0, 100, 100, "other", IDR_MAIN));
    ASSERT_EQ(1, mainFrame.Create(0, 0, 100, 100, "main", IDR_MAIN));
    CWinApp* app = VekGetWinApp();
    struct Row { int line; CWnd* constructorParent; CWnd* createParent; bool mainWindow; HWND expect; };
    // The rows walk down the order of precedence: the parent given to Create wins, then the
    // constructor's parent, then the main frame, and with none of them there is no owner.
    const Row rows[] = {
        { __LINE__, &owner, &other, true, other.m_hwnd },
        { __LINE__, &owner, nullptr, true, owner.m_hwnd },
        { __LINE__, nullptr, nullptr, true, mainFrame.m_frameHwnd },
        { __LINE__, nullptr, nullptr, false, nullptr },
    };
    for (const Row& row : rows) {
        app->m_mainWindow = row.mainWindow ? &mainFrame : nullptr;
        CScriptDlg dialog(IDD_SMALL, row.constructorParent);
        ASSERT_EQ(1, dialog.Create("1005", row.createParent)) << "line " << row.line;
        // Unlike creation by number, creation by name leaves m_templateName alone, although the
        // window itself comes from template 1005.
        EXPECT_STREQ("1009", dialog.m_templateName) << "unchanged";
        EXPECT_EQ("Modeless", WindowText(dialog.m_hwnd));
        EXPECT_EQ(row.expect, GetWindow(dialog.m_hwnd, GW_OWNER)) << "line " << row.line;
        DestroyWindow(dialog.m_hwnd);
    }
    app->m_mainWindow = nullptr;

    CScriptDlg bad(IDD_SMALL, nullptr);
    // A bogus handle is planted first, so that the null seen afterwards proves a failed Create
    // resets m_hwnd. The text has no leading number and therefore names no template.
    bad.m_hwnd = (HWND)0xDEAD;
    EXPECT_EQ(0, bad.Create("IDD_MODELESS", nullptr));
    EXPECT_EQ(nullptr, bad.m_hwnd);
    EXPECT_EQ(0, bad.initCalls);
    // The handle is planted again because the call above has already cleared it; this time the
    // numeric overload is tried.
    bad.m_hwnd = (HWND)0xDEAD;
    EXPECT_EQ(0, bad.Create(9999, nullptr));
    EXPECT_EQ(nullptr, bad.m_hwnd);
    DestroyWindow(mainFrame.m_hwnd);
    DestroyWindow(other.m_hwnd);
    DestroyWindow(owner.m_hwnd);
}

TEST(Dialog, ModelessEndDialogHidesIt)
{
    CScriptDlg dialog(IDD_MODELESS, nullptr);
    ASSERT_EQ(1, dialog.Create(IDD_MODELESS, nullptr));
    dialog.ShowWindow(SW_SHOW);
    EXPECT_TRUE(IsWindowVisible(dialog.m_hwnd));
    // SendMessageA returns only after the command has been handled, so the effect can be checked
    // at once without running a message loop.
    SendMessageA(dialog.m_hwnd, WM_COMMAND, IDOK, 0);
    // Ending a modeless dialog hides the window but keeps it alive, so whoever created it still
    // has to call DestroyWindow.
    EXPECT_TRUE(IsWindow(dialog.m_hwnd));
    EXPECT_FALSE(IsWindowVisible(dialog.m_hwnd));
    DestroyWindow(dialog.m_hwnd);
}

TEST(Dialog, GetDlgItemHandsOutOneWrapperPerControlOfItsClass)
{
    CScriptDlg dialog(IDD_CONTROLS, nullptr);
    std::vector<std::string> failures;
    // These arrays live outside the step because it fills them while the controls exist, and they
    // are checked after the modal run, when the controls are gone.
    LONG_PTR controlData[16];
    HWND controls[16];
    int controlCount = 0;
    dialog.step = [&](CScriptDlg* d) {
        // The stack objects are never bound to a window; they only supply the class that SameClass
        // compares with. The combo box is matched with a plain CWnd.
        CButton button;
        CEdit edit;
        CListBox list;
        CStatic text;
        CTabCtrl tab;
        CWnd plain;
        struct Row { int line; int id; CWnd* reference; };
        const Row rows[] = {
            { __LINE__, IDOK, &button }, { __LINE__, IDC_CHECK, &button },
            { __LINE__, IDC_EDIT, &edit }, { __LINE__, IDC_LIST, &list },
            { __LINE__, IDC_STATIC_TEXT, &text }, { __LINE__, IDC_TAB, &tab },
            { __LINE__, IDC_COMBO, &plain },
        };
        for (const Row& row : rows) {
            // Asking twice for the same id must give the same pointer, which shows that the
            // wrapper is cached and not built anew.
            CWnd* first = d->GetDlgItem(row.id);
            CWnd* second = d->GetDlgItem(row.id);
            if (first == nullptr) {
                failures.push_back("no wrapper, line " + std::to_string(row.line));
                continue;
            }
            if (first != second || first->m_hwnd != GetDlgItem(d->m_hwnd, row.id)
                || !SameClass(first, row.reference))
                failures.push_back("line " + std::to_string(row.line));
            // Mark the wrapper as bound so that its destructor leaves a trace.
            SetWindowLongPtrA(first->m_hwnd, GWLP_USERDATA, (LONG_PTR)first);
            controls[controlCount++] = first->m_hwnd;
        }
        if (d->m_controls.GetSize() != 7)
            failures.push_back("seven wrappers kept");
        // A failed lookup must not leave an entry behind, so the list still counts seven.
        if (d->GetDlgItem(IDC_MISSING) != nullptr || d->m_controls.GetSize() != 7)
            failures.push_back("missing control gives null and keeps the list");
        // EndDialog deletes every wrapper it handed out.
        d->EndDialog(3);
        // The wrappers are deleted inside EndDialog, before it returns, so pointers obtained from
        // GetDlgItem must not be used past that call.
        if (d->m_controls.GetSize() != 0)
            failures.push_back("list emptied");
        // The controls still exist at this point, so a zero here comes from the wrapper's
        // destructor clearing the mark set above. After the dialog has closed the read would prove
        // nothing.
        for (int i = 0; i < controlCount; ++i)
            controlData[i] = GetWindowLongPtrA(controls[i], GWLP_USERDATA);
    };
    EXPECT_EQ(3, dialog.DoModal());
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    // The loop below must not run on a short count, since controlData is filled only up to
    // controlCount.
    ASSERT_EQ(7, controlCount);
    for (int i = 0; i < controlCount; ++i)
        EXPECT_EQ(0, controlData[i]) << "wrapper " << i << " deleted";
}

TEST(Dialog, CenterWindowAndClientRectAndCaption)
{
    CScriptDlg dialog(IDD_MODELESS, nullptr);
    ASSERT_EQ(1, dialog.Create(IDD_MODELESS, nullptr));
    ::SetWindowPos(dialog.m_hwnd, nullptr, 3, 4, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT before;
    GetWindowRect(dialog.m_hwnd, &before);
    dialog.CenterWindow();
    RECT after;
    GetWindowRect(dialog.m_hwnd, &after);
    int w = before.right - before.left, h = before.bottom - before.top;
    // Centring is relative to the primary screen: on a screen 1920 wide, a dialog 320 wide gets
    // its left edge at (1920 - 320) / 2 = 800.
    EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - w) / 2, after.left);
    EXPECT_EQ((GetSystemMetrics(SM_CYSCREEN) - h) / 2, after.top);
    EXPECT_EQ(w, after.right - after.left);
    EXPECT_EQ(h, after.bottom - after.top);

    RECT client;
    ::GetClientRect(dialog.m_hwnd, &client);
    // Starting from -1 makes the zeros for left and top prove that the call wrote them.
    CRect rect(-1, -1, -1, -1);
    dialog.GetClientRect(rect);
    EXPECT_EQ(0, rect.left);
    EXPECT_EQ(0, rect.top);
    EXPECT_EQ(client.right, rect.right);
    EXPECT_EQ(client.bottom, rect.bottom);

    dialog.SetWindowTextA("New caption");
    EXPECT_EQ("New caption", WindowText(dialog.m_hwnd));
    EXPECT_STREQ("New caption", (const char*)dialog.GetWindowTextA());
    DestroyWindow(dialog.m_hwnd);

    // A dialog with no window leaves the caller's rectangle as it was, and setting its text simply
    // has to return.
    CDialog none;
    CRect sentinel(5, 6, 7, 8);
    none.GetClientRect(sentinel);
    EXPECT_EQ(7, sentinel.right);
    none.SetWindowTextA("nowhere");
}

}  // namespace
