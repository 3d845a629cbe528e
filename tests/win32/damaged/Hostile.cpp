/*
 * Support code for tests that run an installer stub on a package and judge what it does. A Scratch
 * lays out a folder with stub and package and starts a Process there. WaitFirstSight, MessageFact,
 * CancelFact and ExitFact turn what the process shows into short strings. Snapshots taken by a
 * Watch are compared by Changes, and WritesFact words the difference. Results compares such
 * strings exactly with the expected ones, so their wording is part of the verdict.
 */
#include "Hostile.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include "stub/FailureText.h"

using namespace gd;

namespace hostile {

namespace {

// Keeps a value inside one field of a tab-separated row: "a\r\nb" becomes "a / b".
std::string OneLine(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\r')
            continue;
        if (c == '\n')
            out += " / ";
        else if (c == '\t')
            out += ' ';
        else
            out += c;
    }
    return out;
}

// Folds ASCII letters only, whatever the locale; other bytes stay, so accented letters that differ
// in case remain different.
std::string Lower(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

bool Below(const std::string& name, const std::string& place)
{
    const std::string n = Lower(name), p = Lower(place);
    return n == p || (n.size() > p.size() && n.compare(0, p.size(), p) == 0 &&
                      (n[p.size()] == '\\' || p.back() == '\\'));
}

// Wine links these folders of the user profile to the Unix home directory,
// where anything else on the machine may write; they are listed, not walked.
bool LinkedToHome(const std::string& path, const char* name, DWORD attributes)
{
    // Following a reparse point could leave the tree or run in a circle.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return true;
    static const char* const linked[] = {"Desktop", "Documents", "Downloads", "Music", "Pictures", "Templates",
                                         "Videos"};
    // The names count only under the profiles; a "Documents" folder elsewhere is walked.
    if (!Below(path, "C:\\users"))
        return false;
    for (const char* l : linked) {
        if (_stricmp(name, l) == 0)
            return true;
    }
    return false;
}

// Records what is below dir under its full path, but not dir itself. A folder that cannot be
// opened adds nothing.
void Walk(const std::string& dir, Snapshot* out)
{
    WIN32_FIND_DATAA fd;
    const std::string base = dir.back() == '\\' ? dir : dir + "\\";
    HANDLE h = FindFirstFileA((base + "*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    // Subfolders are visited after the handle is closed, so a deep tree does not pile up open
    // searches.
    std::vector<std::string> subdirs;
    do {
        if (!strcmp(fd.cFileName, ".") || !strcmp(fd.cFileName, ".."))
            continue;
        const std::string path = base + fd.cFileName;
        char state[96];
        // A folder gets a fixed text without its time, so a file added to it shows as a new file
        // and not also as a changed folder.
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            (*out)[path] = "directory";
            if (!LinkedToHome(path, fd.cFileName, fd.dwFileAttributes))
                subdirs.push_back(path);
        } else {
            // Changes compares only this text, so a rewrite that keeps the size still shows
            // through the write time.
            snprintf(state, sizeof state, "file of %lu bytes, written %08lx%08lx",
                     static_cast<unsigned long>(fd.nFileSizeLow),
                     static_cast<unsigned long>(fd.ftLastWriteTime.dwHighDateTime),
                     static_cast<unsigned long>(fd.ftLastWriteTime.dwLowDateTime));
            (*out)[path] = state;
        }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    for (const std::string& d : subdirs)
        Walk(d, out);
}

// Records the names of the direct subkeys, not their values, so only a key that comes or goes is
// noticed.
void UninstallKeys(Snapshot* out)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    char name[512];
    for (DWORD i = 0;; ++i) {
        // The call replaces n with the length of the name, so the full size must be set again for
        // each key.
        DWORD n = sizeof name;
        if (RegEnumKeyExA(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        (*out)[std::string("HKLM\\") + kUninstallKey + "\\" + name] = "key";
    }
    RegCloseKey(key);
}

}  // namespace

std::string Join(const std::vector<std::string>& items, const std::string& separator)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
        s += (i ? separator : "") + items[i];
    return s;
}

// Passes only if both lists agree in length, order and text. The raw strings are compared, before
// OneLine, so two fields that look alike in the row can still fail.
void Results::Add(const std::string& section, const std::string& name, const std::string& input,
                  const std::vector<std::string>& expected, const std::vector<std::string>& observed)
{
    const bool pass = expected == observed;
    Write(OneLine(section) + "\t" + OneLine(name) + "\t" + OneLine(input) + "\t" + OneLine(Join(expected, "; ")) +
          "\t" + OneLine(Join(observed, "; ")) + "\t" + (pass ? "pass" : "FAIL") + "\n");
}

// Fills the same six columns as Add, with the reason in place of the observed facts.
void Results::NotRun(const std::string& section, const std::string& name, const std::string& input,
                     const std::vector<std::string>& expected, const std::string& why)
{
    Write(OneLine(section) + "\t" + OneLine(name) + "\t" + OneLine(input) + "\t" + OneLine(Join(expected, "; ")) +
          "\tnot run: " + OneLine(why) + "\tnot run\n");
}

void Results::Write(const std::string& row)
{
    // The first row replaces the file of an earlier run and later rows append. Closing it after
    // each row keeps the finished rows if a later case brings the test program down.
    FILE* f = fopen(m_path.c_str(), m_started ? "ab" : "wb");
    m_started = true;
    if (f) {
        fputs(row.c_str(), f);
        fclose(f);
    } else {
        fprintf(stderr, "cannot write %s\n", m_path.c_str());
    }
    printf("%s", row.c_str());
    fflush(stdout);
}

Snapshot Watch::Take() const
{
    Snapshot s;
    for (const std::string& t : trees)
        Walk(t, &s);
    UninstallKeys(&s);
    return s;
}

Watch StandardWatch()
{
    Watch w;
    w.trees.push_back("C:\\");
    return w;
}

// Lists new and changed names first, then those gone. An allowed entry covers itself and
// everything below it, in both passes.
std::vector<std::string> Changes(const Snapshot& before, const Snapshot& after,
                                 const std::vector<std::string>& allowed)
{
    std::vector<std::string> changes;
    auto allowedName = [&allowed](const std::string& name) {
        for (const std::string& a : allowed) {
            if (Below(name, a))
                return true;
        }
        return false;
    };
    for (const auto& a : after) {
        if (allowedName(a.first))
            continue;
        auto b = before.find(a.first);
        if (b == before.end())
            changes.push_back("new " + a.first);
        else if (b->second != a.second)
            changes.push_back("changed " + a.first);
    }
    // The first loop sees only names still present, so removed ones need this pass.
    for (const auto& b : before) {
        if (!allowedName(b.first) && after.find(b.first) == after.end())
            changes.push_back("gone " + b.first);
    }
    return changes;
}

// Names at most four changes: six give four names and " and 2 more".
std::string WritesFact(const std::vector<std::string>& changes, const char* nothing)
{
    if (changes.empty())
        return nothing;
    std::vector<std::string> some(changes.begin(), changes.begin() + (changes.size() < 4 ? changes.size() : 4));
    std::string s = "written: " + Join(some, ", ");
    if (changes.size() > some.size())
        s += " and " + std::to_string(changes.size() - some.size()) + " more";
    return s;
}

// The folder is looked up on the first call and kept, so that call has to come before anything
// that may move the folder.
const std::string& ProgramsFolderAtStart()
{
    static const std::string folder = ProgramsFolder();
    return folder;
}

namespace {

// Returns a marker in angle brackets instead of the content when the stream cannot be unpacked.
std::string Inflate(const std::string& stream)
{
    z_stream z;
    // zlib reads the allocator fields in inflateInit; zero selects its own allocator.
    memset(&z, 0, sizeof z);
    if (inflateInit(&z) != Z_OK)
        return "<inflate failed>";
    std::string out;
    z.next_in = (Bytef*)stream.data();
    z.avail_in = (uInt)stream.size();
    char buf[4096];
    int r = Z_OK;
    // A truncated stream ends the loop too: with no input left inflate can make no progress and
    // returns Z_BUF_ERROR.
    while (r == Z_OK) {
        z.next_out = (Bytef*)buf;
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : "<damaged stream>";
}

}  // namespace

// Check error before using the rest; it is set when reading, parsing or the comparison below
// fails.
Fixture ReadFixture(const std::string& path)
{
    Fixture f;
    if (!ReadFileBytes(path, &f.bytes)) {
        f.error = "cannot read " + path;
    } else if (f.image.Parse(f.bytes, &f.error)) {
        for (const Body& body : f.image.bodies)
            f.inflated[body.name] = body.compressed ? Inflate(body.content) : body.content;
        // Otherwise a package written from the image would differ from the file even where nothing
        // was altered.
        if (f.image.Bytes() != f.bytes)
            f.error = "the package does not come together again byte for byte";
    }
    return f;
}

// Takes the items from the third line up to the first empty one. They are filled in even when the
// result is false.
bool ParseWarning(const MessageBoxInfo& box, std::vector<std::string>* items)
{
    items->clear();
    std::vector<std::string> lines;
    size_t from = 0;
    for (;;) {
        size_t nl = box.text.find('\n', from);
        lines.push_back(box.text.substr(from, nl == std::string::npos ? std::string::npos : nl - from));
        if (nl == std::string::npos)
            break;
        from = nl + 1;
    }
    for (size_t i = 2; i < lines.size() && !lines[i].empty(); ++i) {
        if (lines[i].compare(0, 8, "... and ") != 0)
            items->push_back(lines[i]);
    }
    // Building the whole text again from the items also checks the heading, the counts and the
    // line breaks.
    return box.caption == "Install" && box.buttons == std::vector<int>{IDOK} && !items->empty() &&
           box.text == FailureWarningText(*items);
}

std::string ShortItem(const std::string& item, const std::string& destination)
{
    const std::string dest = destination + "\\";
    const std::string zaprem = WindowsDir() + "\\ZAPREM.EXE";
    // The limit applies to the part after the destination, so a long destination does not matter:
    // "C:\App\a.txt" in "C:\App" gives "a.txt". The subtraction cannot wrap, since a matching
    // prefix means item is at least as long as dest.
    if (_strnicmp(item.c_str(), dest.c_str(), dest.size()) == 0 && item.size() - dest.size() <= 60)
        return item.substr(dest.size());
    if (item.size() > 60)
        return "<" + std::to_string(item.size()) + "-character path>";
    if (_stricmp(item.c_str(), zaprem.c_str()) == 0)
        return "%WINDOWS%\\ZAPREM.EXE";
    return item;
}

// The wizard must already be showing. The steps run in order, and the first to fail skips the
// rest.
std::string CancelFact(Process& p)
{
    MessageBoxInfo box;
    HWND wizard = FindWizard(p);
    if (!wizard || !Click(wizard, kIdCancel) || !WaitMessageBox(p, &box, kCaseWaitMs) ||
        !AnswerMessageBox(p, box, IDYES))
        return "cannot cancel";
    const std::string exit = ExitFact(p);
    // A cancel is the user's: exit code 10.
    return exit == "exit 0x0000000a" ? "cancelled, exit 10" : "cancelled, " + exit;
}

// A message box is looked for before the wizard, so it wins when both are up. A timeout gives
// Nothing, and box is meant to be read only after Message.
Sight WaitFirstSight(Process& p, MessageBoxInfo* box, int timeoutMs)
{
    Sight sight = Sight::Nothing;
    p.WaitFor(
        [&]() {
            if (FindMessageBox(p)) {
                sight = Sight::Message;
                return true;
            }
            if (FindWizard(p)) {
                sight = Sight::Wizard;
                return true;
            }
            if (!p.Running()) {
                sight = Sight::Exited;
                return true;
            }
            return false;
        },
        "a message box or the wizard", timeoutMs);
    if (sight == Sight::Message && !WaitMessageBox(p, box, timeoutMs))
        sight = Sight::Nothing;
    return sight;
}

// Only the exact text, caption and single OK button earn the short form; any difference prints the
// box in full, with button ids such as "1,2" for OK and Cancel.
std::string MessageFact(const MessageBoxInfo& box)
{
    if (box.text == kDamagedText && box.caption == "Install" && box.buttons == std::vector<int>{IDOK})
        return "damaged message";
    std::string buttons;
    for (int b : box.buttons)
        buttons += (buttons.empty() ? "" : ",") + std::to_string(b);
    return "message \"" + box.text + "\" (caption \"" + box.caption + "\", buttons " + buttons + ")";
}

// Zero is written plainly, other codes as eight hex digits: 10 becomes "exit 0x0000000a", the form
// CancelFact looks for.
std::string ExitFact(Process& p)
{
    DWORD code = 0xdead;
    if (!p.WaitExit(&code, kCaseWaitMs))
        return "no exit within 20 s (killed)";
    if (code == 0)
        return "exit 0";
    char b[32];
    snprintf(b, sizeof b, "exit 0x%08lx", static_cast<unsigned long>(code));
    return b;
}

// Built from the constants in stub/FailureText.h; ParseWarning relies on it to match the box
// exactly.
std::string FailureWarningText(const std::vector<std::string>& items)
{
    const size_t named = kFailuresNamed;
    if (items.size() == 1)
        return kOneFailedText + ("\n" + items[0]);
    std::string text = kSomeFailedText;
    for (size_t i = 0; i < items.size() && i < named; ++i)
        text += "\n" + items[i];
    char line[64];
    // With kFailuresNamed + 2 items this line gets 2, while the closing line counts them all. No
    // newline is added here, so the formats must bring their own.
    if (items.size() > named) {
        snprintf(line, sizeof line, kMoreFailedFormat, static_cast<int>(items.size() - named));
        text += line;
    }
    snprintf(line, sizeof line, kFailedInAllFormat, static_cast<int>(items.size()), "s");
    text += line;
    return text;
}

// Takes over dir completely: its content is deleted here and again in the destructor, so it must
// hold nothing worth keeping. A failed copy is only reported on stderr.
Scratch::Scratch(const std::string& dir, const std::string& stubPath) : m_dir(dir), m_exe("stub.exe")
{
    RemoveTree(m_dir);
    MakeDirs(m_dir);
    if (!ReadFileBytes(stubPath, &m_stub) || !WriteFileBytes(m_dir + "\\stub.exe", m_stub))
        fprintf(stderr, "cannot copy the stub %s to %s\n", stubPath.c_str(), m_dir.c_str());
}

Scratch::~Scratch()
{
    RemoveTree(m_dir);
}

// Puts the package beside the stub. The other form is removed, and m_exe makes Start run the stub.
bool Scratch::PutPackage(const std::string& bytes)
{
    DeleteFileA((m_dir + "\\setup.exe").c_str());
    m_exe = "stub.exe";
    return WriteFileBytes(m_dir + "\\install.1", bytes);
}

// Here the bytes are the program itself, so Start runs setup.exe; stub.exe stays in the folder
// unused.
bool Scratch::PutSetup(const std::string& bytes)
{
    DeleteFileA((m_dir + "\\install.1").c_str());
    m_exe = "setup.exe";
    return WriteFileBytes(m_dir + "\\setup.exe", bytes);
}

bool Scratch::RemovePackage()
{
    DeleteFileA((m_dir + "\\setup.exe").c_str());
    m_exe = "stub.exe";
    // A package that was not there to begin with counts as removed.
    return DeleteFileA((m_dir + "\\install.1").c_str()) || !FileExists(m_dir + "\\install.1");
}

bool Scratch::Start(Process* p) const
{
    return p->Start(Quote(m_dir + "\\" + m_exe), m_dir);
}

bool Scratch::Start(Process* p, const std::string& arguments) const
{
    // The arguments follow the closing quote directly, so they must begin with a space.
    return p->Start(Quote(m_dir + "\\" + m_exe) + arguments, m_dir);
}

std::string Contents(const std::string& path)
{
    // Bounded: a target may be a device that never ends (/dev/full reads as
    // zeros for ever).
    const size_t limit = 16u << 20;
    std::string bytes;
    if (ReadFileBytes(path, &bytes, limit))
        return bytes;
    // The length left in bytes tells the failures apart: above the limit the file was too big,
    // otherwise it could not be read.
    return bytes.size() > limit ? "<more than 16 MiB>" : "<none>";
}

}  // namespace hostile
