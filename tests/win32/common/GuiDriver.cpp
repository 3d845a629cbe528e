/*
 * Drives a wizard program from outside: starts it, finds its windows by process id, class and
 * control id, reads them with messages and presses buttons by posting WM_COMMAND. Control reads
 * and writes go through SendBounded, so a hung program costs a bounded wait. A click returns
 * before its effect, so a caller follows it with WaitPage, WaitMessageBox or WaitExit; the first
 * two poll through Process::WaitFor, and all three print the window tree on a timeout. The rest
 * are helpers for registry, shortcut, file time, directory and screen pixel checks.
 */
#include "GuiDriver.h"

#include "stub/resource.h"

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdio.h>
#include <string.h>

namespace gd {

const int kIdBack = IDC_BACK;
const int kIdNext = IDC_NEXT;
const int kIdCancel = IDCANCEL;
const int kIdPageTitle = IDC_PAGE_TITLE;

namespace {

// Pause between two tries of a condition in Process::WaitFor.
const int kPollMs = 40;
const int kSendMs = 2000;    // bound of one cross-process message

void Note(const std::string& s)
{
    fprintf(stderr, "guidriver: %s\n", s.c_str());
    fflush(stderr);
}

std::string Hex(const void* p)
{
    char b[32];
    snprintf(b, sizeof b, "%p", p);
    return b;
}

// One message sent to a window of another process, from a worker thread:
// Wine does not always end a SendMessageTimeout to a thread that is busy, so
// the caller waits for the worker with its own bound and abandons it (and
// its buffer) when it does not come back.
struct SendJob
{
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
    std::vector<char> buf;     // lParam points here when not empty
    int ms;
    DWORD_PTR result = 0;
    BOOL ok = FALSE;
};

DWORD WINAPI SendThread(void* param)
{
    SendJob* job = (SendJob*)param;
    // The pointer goes to the job's own buffer, not the caller's, so a worker that finishes late
    // writes into memory that still exists.
    LPARAM lp = job->buf.empty() ? job->lp : (LPARAM)job->buf.data();
    job->ok = SendMessageTimeoutA(job->hwnd, job->msg, job->wp, lp, SMTO_NORMAL, job->ms,
                                  &job->result);
    return 0;
}

// Sends msg; when buf is given, lParam points to a copy of it, which is
// copied back afterwards. False when the window did not answer within ms.
bool SendBounded(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, DWORD_PTR* result, int ms,
                 std::vector<char>* buf = nullptr)
{
    // The job lives on the heap because it may outlast this call. It is deleted here only once the
    // worker has ended.
    SendJob* job = new SendJob{hwnd, msg, wp, lp, buf ? *buf : std::vector<char>(), ms};
    HANDLE t = CreateThread(nullptr, 0, SendThread, job, 0, nullptr);
    if (!t) {
        delete job;
        return false;
    }
    // The extra 250 ms let the worker report its own timeout first: with ms = 2000 the caller
    // gives up after 2250. Past that the job must not be freed, since the worker may still use it.
    if (WaitForSingleObject(t, ms + 250) != WAIT_OBJECT_0) {
        CloseHandle(t);     // the job stays with the abandoned worker
        return false;
    }
    CloseHandle(t);
    // Without an answer, result and buf keep what the caller had in them.
    bool ok = job->ok != 0;
    if (ok && result)
        *result = job->result;
    if (ok && buf)
        *buf = job->buf;
    delete job;
    return ok;
}

// Text the owner gives on WM_GETTEXT, within sendMs; false when it did not answer.
bool SendGetText(HWND hwnd, std::string* out, int sendMs)
{
    // Asks for the length, then the text. Both are system messages, for which Windows carries the
    // buffer across the process border. Each has its own bound, so the call can take about twice
    // sendMs.
    DWORD_PTR len = 0;
    if (!SendBounded(hwnd, WM_GETTEXTLENGTH, 0, 0, &len, sendMs))
        return false;
    // A length of 5 gives 7 zeroed bytes: room for the terminator and one spare. If the text grows
    // between the two messages, the size in wParam cuts it.
    std::vector<char> buf(len + 2, 0);
    if (!SendBounded(hwnd, WM_GETTEXT, buf.size(), 0, nullptr, sendMs, &buf))
        return false;
    out->assign(buf.data(), strnlen(buf.data(), buf.size()));
    return true;
}

// For screen dumps: asks the window only when its thread answers at all.
std::string TextQuick(HWND hwnd, bool ask)
{
    std::string s;
    if (ask && SendGetText(hwnd, &s, 300))
        return s;
    // For a window of another process GetWindowTextA sends no message, so this cannot hang.
    char buf[512] = "";
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

// Keeps a dump entry on one line. The limit of 200 counts the escaped text, in which a line feed
// takes two characters.
std::string Escape(const std::string& s)
{
    std::string r;
    for (unsigned char c : s) {
        if (c == '\r') r += "\\r";
        else if (c == '\n') r += "\\n";
        else if (c == '\t') r += "\\t";
        else if (c < 32) { char b[8]; snprintf(b, sizeof b, "\\x%02x", c); r += b; }
        else r += (char)c;
    }
    if (r.size() > 200) r = r.substr(0, 200) + "...";
    return r;
}

// Writes one line per window, indented by depth, then its children. With ask false no message is
// sent to the window, so a busy program cannot hold up the dump.
void DescribeTree(HWND hwnd, int depth, bool all, bool ask, std::string* out)
{
    bool shown = IsWindowVisible(hwnd) != 0;
    if (!shown && !all)
        return;
    char line[128];
    snprintf(line, sizeof line, "%*s%s class=", depth * 2, "", Hex(hwnd).c_str());
    *out += line;
    *out += ClassOf(hwnd);
    snprintf(line, sizeof line, " id=%d", IdOf(hwnd));
    *out += line;
    *out += " text=\"" + Escape(TextQuick(hwnd, ask)) + "\"";
    *out += shown ? " visible" : " hidden";
    *out += IsWindowEnabled(hwnd) ? "" : " disabled";
    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    std::string cls = ClassOf(hwnd);
    // The low four bits of a button's style hold its kind; the other bits are flags and must be
    // masked off before comparing.
    if (ask && cls == "Button" && ((style & 0xF) == BS_AUTOCHECKBOX || (style & 0xF) == BS_CHECKBOX)) {
        DWORD_PTR r = 0;
        if (SendBounded(hwnd, BM_GETCHECK, 0, 0, &r, 300))
            *out += r == BST_CHECKED ? " checked" : " unchecked";
    }
    *out += "\n";
    // Passing false for all drops hidden children. Children of a hidden window count as not
    // visible too, so a hidden top-level window gives just its own line.
    for (HWND c : Children(hwnd))
        DescribeTree(c, depth + 1, false, ask, out);
}

// Filter and result of one EnumWindows run, handed to the callback through its LPARAM.
struct EnumTop
{
    DWORD pid;
    bool visibleOnly;
    std::vector<HWND> found;
};

BOOL CALLBACK EnumTopProc(HWND hwnd, LPARAM lp)
{
    EnumTop* e = (EnumTop*)lp;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == e->pid && (!e->visibleOnly || IsWindowVisible(hwnd)))
        e->found.push_back(hwnd);
    // TRUE keeps the enumeration going; FALSE would end it at this window.
    return TRUE;
}

}  // namespace

// ---------------------------------------------------------------- windows

std::string ClassOf(HWND hwnd)
{
    char buf[256] = "";
    GetClassNameA(hwnd, buf, sizeof buf);
    return buf;
}

int IdOf(HWND hwnd)
{
    // Keeps the low 16 bits, the width of an id in WM_COMMAND. A control with id -1 therefore
    // reads as 65535.
    return (int)(LONG_PTR)GetWindowLongPtrA(hwnd, GWLP_ID) & 0xFFFF;
}

// When the owner does not answer, falls back to the text the window manager holds, which lacks
// edit contents and is cut at 1023 characters.
std::string TextOf(HWND hwnd)
{
    std::string s;
    if (SendGetText(hwnd, &s, kSendMs))
        return s;
    char buf[1024] = "";
    GetWindowTextA(hwnd, buf, sizeof buf);
    return buf;
}

bool IsShown(HWND hwnd) { return hwnd && IsWindowVisible(hwnd); }
bool IsEnabledWnd(HWND hwnd) { return hwnd && IsWindowEnabled(hwnd); }

// Direct children only, in Z order. Collecting them first lets callers send messages without
// walking the live list.
std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> r;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        r.push_back(c);
    return r;
}

HWND Child(HWND parent, int id)
{
    for (HWND c : Children(parent))
        if (IdOf(c) == id)
            return c;
    return nullptr;
}

// WM_NULL does nothing, so a reply just shows that the owning thread takes messages again. Sent
// messages overtake posted ones, so an earlier Click may still be waiting in the queue.
bool Sync(HWND hwnd, int timeoutMs)
{
    DWORD_PTR r = 0;
    return SendBounded(hwnd, WM_NULL, 0, 0, &r, timeoutMs);
}

// ---------------------------------------------------------------- controls

namespace {
// Looks up a control for the functions below. A missing control or a null dialog gives nullptr and
// a note naming the caller, which tells "not there" from "disabled" in the output.
HWND Control(HWND dialog, int id, const char* what)
{
    HWND c = dialog ? Child(dialog, id) : nullptr;
    if (!c)
        Note(std::string(what) + ": no control " + std::to_string(id) + " in window " + Hex(dialog));
    return c;
}
}  // namespace

std::string GetText(HWND dialog, int id)
{
    HWND c = Control(dialog, id, "GetText");
    // The placeholder makes a comparison fail with a readable text, where an empty string could
    // pass for an empty control.
    return c ? TextOf(c) : std::string("<no control " + std::to_string(id) + ">");
}

bool IsControlEnabled(HWND dialog, int id)
{
    HWND c = Control(dialog, id, "IsControlEnabled");
    return c && IsWindowEnabled(c);
}

bool IsControlVisible(HWND dialog, int id)
{
    HWND c = Control(dialog, id, "IsControlVisible");
    return c && IsWindowVisible(c);
}

// True means that the message was queued, not that the handler has run.
bool Click(HWND dialog, int id)
{
    HWND c = Control(dialog, id, "Click");
    if (!c)
        return false;
    // A posted WM_COMMAND would reach the dialog even for a disabled or hidden button, so the
    // driver must refuse what a user could not press.
    if (!IsWindowVisible(c) || !IsWindowEnabled(c)) {
        Note("Click: control " + std::to_string(id) + " \"" + TextOf(c) + "\" is " +
             (IsWindowVisible(c) ? "disabled" : "hidden"));
        return false;
    }
    // What a pressed push button sends its parent; posted, so that a modal
    // box opened by the handler does not block the driver.
    return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)c) != 0;
}

bool SetCheck(HWND dialog, int id, bool checked)
{
    HWND c = Control(dialog, id, "SetCheck");
    if (!c)
        return false;
    DWORD_PTR r = 0;
    if (!SendBounded(c, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0, &r, kSendMs))
        return false;
    // BM_SETCHECK does not notify the parent, so the click notice is posted separately for the
    // dialog to react to.
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)c);
    return GetCheck(dialog, id) == (checked ? BST_CHECKED : BST_UNCHECKED);
}

// Returns -1 for a missing control or no answer, which differs from BST_UNCHECKED, which is 0.
int GetCheck(HWND dialog, int id)
{
    HWND c = Control(dialog, id, "GetCheck");
    DWORD_PTR r = 0;
    if (!c || !SendBounded(c, BM_GETCHECK, 0, 0, &r, kSendMs))
        return -1;
    return (int)r;
}

bool SetText(HWND dialog, int id, const std::string& text)
{
    HWND c = Control(dialog, id, "SetText");
    if (!c)
        return false;
    DWORD_PTR r = 0;
    std::vector<char> buf(text.begin(), text.end());
    // WM_SETTEXT reads up to a terminator, which the copied characters lack.
    buf.push_back(0);
    if (!SendBounded(c, WM_SETTEXT, 0, 0, &r, kSendMs, &buf))
        return false;
    return r != 0;
}

// ---------------------------------------------------------------- process

Process::~Process()
{
    if (m_process) {
        // A program still running is ended here, so a test that returns early leaves none behind.
        if (Running())
            Kill();
        CloseHandle(m_process);
    }
}

bool Process::Start(const std::string& commandLine, const std::string& currentDir)
{
    STARTUPINFOA si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    memset(&pi, 0, sizeof pi);
    // CreateProcess takes a writable command line, hence the copy instead of c_str().
    std::vector<char> cmd(commandLine.begin(), commandLine.end());
    cmd.push_back(0);
    if (!CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        currentDir.empty() ? nullptr : currentDir.c_str(), &si, &pi)) {
        Note("CreateProcessA failed (" + std::to_string(GetLastError()) + "): " + commandLine);
        return false;
    }
    CloseHandle(pi.hThread);
    // The open handle serves the waits and Kill, and keeps Windows from giving the process id to
    // another program, on which TopWindows relies.
    m_process = pi.hProcess;
    m_pid = pi.dwProcessId;
    m_exited = false;
    return true;
}

// A wait of 0 ms just polls the handle. Before Start the handle is null and the answer is false.
bool Process::Running() const
{
    return m_process && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

std::vector<HWND> Process::TopWindows(bool visibleOnly) const
{
    EnumTop e{m_pid, visibleOnly, {}};
    EnumWindows(EnumTopProc, (LPARAM)&e);
    return e.found;
}

std::string Process::Describe() const
{
    std::string out;
    char head[96];
    snprintf(head, sizeof head, "process %lu (%s):\n", (unsigned long)m_pid,
             Running() ? "running" : "ended");
    out += head;
    // Hidden top-level windows are listed on one line each: the wizard is
    // hidden while the installation runs.
    // A busy program does not answer messages: then only the texts that the
    // window manager holds are shown (edit contents are missing).
    std::vector<HWND> tops = TopWindows(false);
    // One probe of the first window decides for the whole dump, so a busy program costs one short
    // wait instead of one for each control. Without windows ask is false.
    bool ask = !tops.empty() && Sync(tops[0], 300);
    if (!ask)
        out += "  (not answering messages: texts as the window manager holds them)\n";
    for (HWND w : tops)
        DescribeTree(w, 1, true, ask, &out);
    return out;
}

void Process::PrintScreen(const std::string& why) const
{
    fprintf(stderr, "guidriver: %s\n%s", why.c_str(), Describe().c_str());
    fflush(stderr);
}

// Tries pred at once, then after each pause, so it runs at least once even with a timeout of 0.
// Time spent inside pred counts too, so a slow one can stretch the wait past the limit.
bool Process::WaitFor(const std::function<bool()>& pred, const std::string& why,
                      int timeoutMs) const
{
    DWORD start = GetTickCount();
    for (;;) {
        if (pred())
            return true;
        // The unsigned difference stays right when the tick count wraps to 0 after about 49.7
        // days.
        if ((int)(GetTickCount() - start) > timeoutMs)
            break;
        Sleep(kPollMs);
    }
    PrintScreen("timed out after " + std::to_string(timeoutMs) + " ms waiting for " + why);
    return false;
}

// On a timeout the program is killed and exitCode is left unset, so callers must check the return
// value first.
bool Process::WaitExit(DWORD* exitCode, int timeoutMs)
{
    if (!m_process)
        return false;
    if (WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0) {
        PrintScreen("timed out after " + std::to_string(timeoutMs) +
                    " ms waiting for the program to end; killing it");
        Kill();
        return false;
    }
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    m_exitCode = code;
    m_exited = true;
    if (exitCode)
        *exitCode = code;
    return true;
}

void Process::Kill()
{
    if (m_process && Running()) {
        TerminateProcess(m_process, 0xDEAD);
        // TerminateProcess returns before the process is gone; the wait lets its files and windows
        // be released.
        WaitForSingleObject(m_process, 5000);
    }
}

// Sets Wine's "Managed" option to "N" for this one program name, so that its windows bypass the
// X11 window manager. Other programs keep their setting.
bool SkipWindowManagerWaits(const std::string& exeName)
{
    HKEY k;
    std::string key = "Software\\Wine\\AppDefaults\\" + exeName + "\\X11 Driver";
    if (RegCreateKeyA(HKEY_CURRENT_USER, key.c_str(), &k) != ERROR_SUCCESS)
        return false;
    // The size 2 counts the letter and its terminator, as REG_SZ data should.
    bool ok = RegSetValueExA(k, "Managed", 0, REG_SZ, (const BYTE*)"N", 2) == ERROR_SUCCESS;
    RegCloseKey(k);
    return ok;
}

// ---------------------------------------------------------------- wizard

const char* PageName(int page)
{
    // Indexed by the page numbers PageIndex returns, so both tables must keep the same order.
    static const char* names[] = {"welcome", "password", "readme", "licence",
                                  "destination", "ready", "completed"};
    return page >= 0 && page <= 6 ? names[page] : "no page";
}

// "#32770" is the window class of dialogs, message boxes included; the Next button tells the
// wizard apart. A hidden wizard is not found.
HWND FindWizard(const Process& p)
{
    for (HWND w : p.TopWindows(true))
        if (ClassOf(w) == "#32770" && Child(w, kIdNext))
            return w;
    return nullptr;
}

// Pages are dialogs that are children of the wizard; the first visible one counts as current.
HWND VisiblePage(HWND wizard)
{
    if (!wizard)
        return nullptr;
    for (HWND c : Children(wizard))
        if (ClassOf(c) == "#32770" && IsWindowVisible(c))
            return c;
    return nullptr;
}

// Compares the title exactly, blanks included, and falls back on controls that mark a page.
int PageIndex(HWND page)
{
    if (!page)
        return kNoPage;
    static const char* titles[] = {"Welcome !", "Password", "Readme", "License Agreement",
                                   "Select Destination Directory", "Ready to Install",
                                   "Installation Completed !"};
    std::string title = GetText(page, kIdPageTitle);
    for (int i = 0; i < 7; ++i)
        if (title == titles[i])
            return i;
    // Unknown title: tell the page by its controls.
    if (Child(page, IDC_PASSWORD)) return kPassword;
    if (Child(page, IDC_ACCEPT_LICENSE)) return kLicense;
    if (Child(page, IDC_VIEWER)) return kReadme;
    if (Child(page, IDC_DESTINATION)) return kDestination;
    if (Child(page, IDC_PRODUCT_VERSION)) return kWelcome;
    // The ready and completed pages are known by title alone, so with another title they end here.
    return kNoPage;
}

// Without a visible wizard the state keeps its defaults. The fields are read one after the other,
// so the wizard should be at rest, as WaitPage sees to.
WizardState ReadWizard(const Process& p)
{
    WizardState s;
    s.wizard = FindWizard(p);
    if (!s.wizard)
        return s;
    s.page = VisiblePage(s.wizard);
    s.index = PageIndex(s.page);
    s.caption = TextOf(s.wizard);
    s.nextText = TextOf(Child(s.wizard, kIdNext));
    s.backEnabled = IsEnabledWnd(Child(s.wizard, kIdBack));
    s.nextEnabled = IsEnabledWnd(Child(s.wizard, kIdNext));
    s.cancelEnabled = IsEnabledWnd(Child(s.wizard, kIdCancel));
    return s;
}

bool WaitPage(const Process& p, int index, WizardState* state, int timeoutMs)
{
    WizardState s;
    auto ready = [&]() {
        HWND w = FindWizard(p);
        // A modal box disables its owner: the wizard is usable again only
        // when it is enabled.
        if (!w || !IsWindowEnabled(w) || FindMessageBox(p))
            return false;
        if (PageIndex(VisiblePage(w)) != index)
            return false;
        // Let the handler that showed the page finish before reading.
        if (!Sync(w))
            return false;
        // The page may have changed while Sync waited, so the state is read afresh and its index
        // checked again.
        s = ReadWizard(p);
        return s.index == index;
    };
    bool ok = p.WaitFor(ready, std::string("the ") + PageName(index) + " page", timeoutMs);
    // After a timeout this is the last state read, or the defaults if no try got that far.
    if (state)
        *state = s;
    return ok;
}

// ---------------------------------------------------------------- message boxes

HWND FindMessageBox(const Process& p)
{
    // A message box has the text control but no Next button, which keeps the wizard itself from
    // matching.
    for (HWND w : p.TopWindows(true))
        if (ClassOf(w) == "#32770" && Child(w, kIdMessageText) && !Child(w, kIdNext))
            return w;
    return nullptr;
}

bool WaitMessageBox(const Process& p, MessageBoxInfo* info, int timeoutMs)
{
    HWND box = nullptr;
    // The lambda stores the box for use below. Sync holds back success until the box's thread
    // answers, so the texts can be read.
    bool ok = p.WaitFor([&]() { return (box = FindMessageBox(p)) != nullptr && Sync(box); },
                        "a message box", timeoutMs);
    if (!ok)
        return false;
    if (info) {
        info->hwnd = box;
        info->caption = TextOf(box);
        info->text = TextOf(Child(box, kIdMessageText));
        info->buttons.clear();
        for (HWND c : Children(box))
            if (ClassOf(c) == "Button" && IsWindowVisible(c))
                info->buttons.push_back(IdOf(c));
    }
    return true;
}

bool AnswerMessageBox(const Process& p, const MessageBoxInfo& box, int buttonId)
{
    if (!Click(box.hwnd, buttonId)) {
        p.PrintScreen("message box \"" + box.caption + "\" has no button " + std::to_string(buttonId));
        return false;
    }
    // A box counts as closed when its handle is gone or the window is hidden.
    return p.WaitFor([&]() { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); },
                     "the message box \"" + box.caption + "\" to close");
}

// ---------------------------------------------------------------- registry

bool RegKeyExists(HKEY root, const std::string& key)
{
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Asks for the size, then the data. On failure out, type and size stay as they were. The value
// type is not checked, so out ends at the first zero byte whatever the type.
bool ReadRegString(HKEY root, const std::string& key, const std::string& value,
                   std::string* out, DWORD* type, DWORD* size)
{
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return false;
    DWORD t = 0, n = 0;
    LONG r = RegQueryValueExA(k, value.c_str(), nullptr, &t, nullptr, &n);
    if (r == ERROR_SUCCESS) {
        // Registry strings may be stored without a terminator, so a zero byte is added. For "abc"
        // stored with its terminator, size gives 4 and out has 3 characters.
        std::vector<char> buf(n + 1, 0);
        r = RegQueryValueExA(k, value.c_str(), nullptr, &t, (BYTE*)buf.data(), &n);
        if (r == ERROR_SUCCESS) {
            out->assign(buf.data(), strnlen(buf.data(), n));
            if (type) *type = t;
            if (size) *size = n;
        }
    }
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
}

bool DeleteRegTree(HKEY root, const std::string& key)
{
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
        return true;   // nothing there
    char name[256];
    // Names are gathered before anything is deleted, because deleting during the enumeration would
    // shift the indexes and skip keys.
    std::vector<std::string> subs;
    for (DWORD i = 0;; ++i) {
        // The call replaces n with the length of the name, so it must be reset for each key.
        DWORD n = sizeof name;
        if (RegEnumKeyExA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subs.push_back(name);
    }
    RegCloseKey(k);
    // RegDeleteKey refuses a key that still has subkeys, so the deepest go first.
    for (const std::string& s : subs)
        DeleteRegTree(root, key + "\\" + s);
    // A key that is already gone counts as deleted.
    return RegDeleteKeyA(root, key.c_str()) == ERROR_SUCCESS || !RegKeyExists(root, key);
}

// A missing key gives an empty list, the same as a key without values. The default value, if set,
// appears as an empty name.
std::vector<std::string> RegValueNames(HKEY root, const std::string& key)
{
    std::vector<std::string> r;
    HKEY k;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_QUERY_VALUE, &k) != ERROR_SUCCESS)
        return r;
    char name[256];
    for (DWORD i = 0;; ++i) {
        DWORD n = sizeof name;
        if (RegEnumValueA(k, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        r.push_back(name);
    }
    RegCloseKey(k);
    return r;
}

// ---------------------------------------------------------------- shell links

namespace {
// Each successful CoInitialize needs its CoUninitialize, also when COM was already running
// (S_FALSE); a failed one must have none. Declared first in its function, it is destroyed after
// the interfaces are released.
struct ComScope
{
    HRESULT hr;
    ComScope() : hr(CoInitialize(nullptr)) {}
    ~ComScope() { if (SUCCEEDED(hr)) CoUninitialize(); }
};

// IPersistFile takes wide paths even when the link object is the ANSI one.
std::wstring Wide(const std::string& s)
{
    wchar_t buf[MAX_PATH * 2] = L"";
    MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, buf, MAX_PATH * 2);
    return buf;
}
}  // namespace

bool ReadShortcut(const std::string& lnkPath, ShortcutInfo* info)
{
    ComScope com;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                (void**)&link)))
        return false;
    IPersistFile* file = nullptr;
    bool ok = false;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
        if (SUCCEEDED(file->Load(Wide(lnkPath).c_str(), STGM_READ))) {
            // Sentinels show a call that wrote nothing.
            char buf[1024];
            strcpy(buf, "Overwrite Me");
            // The raw path keeps environment variables unexpanded. A link without a path gives
            // S_FALSE, which SUCCEEDED would accept, hence the comparison with S_OK.
            if (link->GetPath(buf, sizeof buf, nullptr, SLGP_RAWPATH) != S_OK) buf[0] = 0;
            info->target = buf;
            strcpy(buf, "Overwrite Me");
            link->GetArguments(buf, sizeof buf);
            info->arguments = buf;
            strcpy(buf, "Overwrite Me");
            link->GetDescription(buf, sizeof buf);
            info->description = buf;
            strcpy(buf, "Overwrite Me");
            link->GetWorkingDirectory(buf, sizeof buf);
            info->workDir = buf;
            strcpy(buf, "Overwrite Me");
            int index = 0xdead;
            link->GetIconLocation(buf, sizeof buf, &index);
            info->iconPath = buf;
            info->iconIndex = index;
            ok = true;
        }
        file->Release();
    }
    link->Release();
    return ok;
}

bool WriteShortcut(const std::string& lnkPath, const ShortcutInfo& info)
{
    ComScope com;
    IShellLinkA* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                (void**)&link)))
        return false;
    link->SetPath(info.target.c_str());
    link->SetArguments(info.arguments.c_str());
    link->SetDescription(info.description.c_str());
    link->SetWorkingDirectory(info.workDir.c_str());
    // With no icon set, the shell shows the icon of the target.
    if (!info.iconPath.empty())
        link->SetIconLocation(info.iconPath.c_str(), info.iconIndex);
    IPersistFile* file = nullptr;
    bool ok = false;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, (void**)&file))) {
        // The setters change just the object in memory; the file is written here, and this result
        // alone decides the return value.
        ok = SUCCEEDED(file->Save(Wide(lnkPath).c_str(), TRUE));
        file->Release();
    }
    link->Release();
    return ok;
}

// ---------------------------------------------------------------- files

bool FileExists(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Reads the last write time, turns UTC into local time and packs it. DOS times count in steps of
// two seconds.
bool GetFileDosTime(const std::string& path, WORD* date, WORD* time)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME w, local;
    bool ok = GetFileTime(h, nullptr, nullptr, &w) && FileTimeToLocalFileTime(&w, &local) &&
              FileTimeToDosDateTime(&local, date, time);
    CloseHandle(h);
    return ok;
}

bool SetFileDosTime(const std::string& path, WORD date, WORD time)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILETIME local, utc;
    bool ok = DosDateTimeToFileTime(date, time, &local) && LocalFileTimeToFileTime(&local, &utc) &&
              SetFileTime(h, nullptr, &utc, &utc);
    CloseHandle(h);
    return ok;
}

WORD DosDate(int year, int month, int day)
{
    // Seven bits of years since 1980, four of month, five of day: 1999-12-31 gives 19 << 9 | 12 <<
    // 5 | 31 = 0x279F.
    return (WORD)(((year - 1980) << 9) | (month << 5) | day);
}

WORD DosTime(int hour, int minute, int second)
{
    // 13:45:30 gives 13 << 11 | 45 << 5 | 15 = 0x6DAF. Seconds are halved, so 13:45:31 gives the
    // same value.
    return (WORD)((hour << 11) | (minute << 5) | (second / 2));
}

std::string FormatDosStamp(WORD date, WORD time)
{
    char b[64];
    // Undoes the packing of DosDate and DosTime: 0x279F and 0x6DAF print as 1999-12-31 13:45:30,
    // followed by the raw words.
    snprintf(b, sizeof b, "%04d-%02d-%02d %02d:%02d:%02d (0x%04x 0x%04x)", 1980 + (date >> 9),
             (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2, date, time);
    return b;
}

std::vector<std::string> ListDir(const std::string& dir)
{
    std::vector<std::string> r;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
    // A missing directory and an empty one both give an empty list.
    if (h == INVALID_HANDLE_VALUE)
        return r;
    do {
        if (strcmp(fd.cFileName, ".") && strcmp(fd.cFileName, ".."))
            r.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return r;
}

bool MakeDirs(const std::string& dir)
{
    if (dir.empty() || DirExists(dir))
        return true;
    size_t cut = dir.find_last_of("\\/");
    // For C:\A\B the cut is 4 and C:\A is made first; for C:\A it is 2, which stops the recursion
    // before the bare drive.
    if (cut != std::string::npos && cut > 2)
        MakeDirs(dir.substr(0, cut));
    CreateDirectoryA(dir.c_str(), nullptr);
    // The outcome is judged by what exists, so a directory made by someone else in the meantime is
    // fine.
    return DirExists(dir);
}

// ---------------------------------------------------------------- places

std::string WindowsDir()
{
    char buf[MAX_PATH] = "";
    GetWindowsDirectoryA(buf, sizeof buf);
    return buf;
}

std::string ProgramsFolder()
{
    std::string s;
    ReadRegString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                  "Programs", &s);
    return s;
}

std::string CommonProgramsFolder()
{
    char path[MAX_PATH] = "";
    SHGetFolderPathA(nullptr, CSIDL_COMMON_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path);
    return path;
}

std::string UserProgramFilesDir()
{
    char path[MAX_PATH] = "";
    if (SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK)
        return "";
    return std::string(path) + "\\Programs";
}

std::string ProgramFilesDir()
{
    std::string s;
    ReadRegString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir", &s);
    return s;
}

std::string TempDir()
{
    char buf[MAX_PATH] = "";
    GetTempPathA(sizeof buf, buf);
    std::string s = buf;
    // GetTempPath ends its result with a backslash; it is removed so that callers can append
    // "\\name".
    while (!s.empty() && (s.back() == '\\' || s.back() == '/'))
        s.pop_back();
    return s;
}

// Wine maps the Unix root to drive Z: by default, so /tmp/a becomes Z:\tmp\a. A path with a drive
// letter comes back unchanged.
std::string WinePath(const std::string& unixPath)
{
    if (unixPath.size() > 1 && unixPath[1] == ':')
        return unixPath;
    std::string s = "Z:" + unixPath;
    for (char& c : s)
        if (c == '/')
            c = '\\';
    return s;
}

std::string Quote(const std::string& s)
{
    return "\"" + s + "\"";
}

// Copies from the screen, not the window, so the result is what is displayed there, including
// anything that covers the area. area is in client coordinates.
std::vector<uint32_t> GrabClientArea(HWND window, const RECT& area)
{
    POINT origin = { area.left, area.top };
    ClientToScreen(window, &origin);
    const int w = area.right - area.left, h = area.bottom - area.top;
    std::vector<uint32_t> pixels((size_t)w * h);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height stores the top row first, so pixel (x, y) is at y * w + x. Rows of 32-bit
    // pixels have no padding, so one memcpy takes them all.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    // A bitmap must be out of the device context before it can be deleted.
    SelectObject(memory, old);
    if (bits != nullptr)
        memcpy(pixels.data(), bits, pixels.size() * 4);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    // The top byte of a BI_RGB pixel is undefined; clearing it leaves 0x00RRGGBB, which can be
    // compared directly.
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

}  // namespace gd
