// drive_demo: runs an installer's wizard to its end with the default answers,
// as a user who only presses Next would, and prints what the installation
// left: every line of its install log with the file, folder, shortcut or
// registry values behind it. `make demo` uses it where there is no display to
// look at.
//
//   drive_demo [--password TEXT] SETUP.EXE
//   drive_demo --remove PRODUCT     (runs its registered UninstallString, answers Yes)
//
// SETUP.EXE is a Windows path or a Unix path (seen through Wine's Z: drive).
// The installer runs in its own directory, so an install.1 beside it wins.
// Exit code 0 when the wizard was driven to its end and the log was read.
#include "GuiDriver.h"

#include "stub/resource.h"
#include "tests/common/TextLines.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

using namespace gd;

namespace {

// These values share WaitChange's int with page indexes and kNoPage, so they must differ from all
// of those. The caller has to test for them before it treats the result as a page.
const int kExited = -3;
const int kBox = -2;

std::string g_password;
// Kept apart from the text so that an empty password given on the command line still counts as
// given.
bool g_havePassword = false;

void Print(const std::string& s)
{
    // Flushed after each line, so that a pipe or log file shows how far the run got even if it
    // later stalls, and the order against stderr holds.
    fputs(s.c_str(), stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

// Text of a multi-line control, each line indented.
void PrintBlock(const std::string& text, const char* indent)
{
    std::string line;
    // Carriage returns are dropped and a line feed ends a line, so "a\r\n\r\nb" prints as "a", an
    // empty line and "b", each behind the indent.
    for (char c : text) {
        if (c == '\r')
            continue;
        if (c == '\n') {
            Print(indent + line);
            line.clear();
        } else {
            line += c;
        }
    }
    // The last line may lack a line feed. Text that ends in one gets no extra empty line here.
    if (!line.empty())
        Print(indent + line);
}

// Waits until the wizard shows a page other than `from` (and is usable), a
// message box is up, or the program has ended.
int WaitChange(const Process& p, int from, MessageBoxInfo* box)
{
    int result = kNoPage;
    bool ok = p.WaitFor(
        [&]() {
            // Tested first, because a program that has ended has no windows left to look for.
            if (!p.Running()) {
                result = kExited;
                return true;
            }
            if (HWND b = FindMessageBox(p)) {
                // A box that is not ready is left for the next poll; its texts are read only after
                // Sync succeeded.
                if (!Sync(b))
                    return false;
                box->hwnd = b;
                box->caption = TextOf(b);
                box->text = TextOf(Child(b, kIdMessageText));
                result = kBox;
                return true;
            }
            HWND w = FindWizard(p);
            // Windows disables the owner while a modal box is up, so a disabled wizard is not
            // ready to be driven.
            if (!w || !IsWindowEnabled(w))
                return false;
            int index = PageIndex(VisiblePage(w));
            if (index == kNoPage || index == from || !Sync(w))
                return false;
            // The page is read again after Sync, since the wizard may have switched pages in the
            // meantime. The caller then gets the page that is showing now.
            result = PageIndex(VisiblePage(w));
            return result != kNoPage && result != from;
        },
        std::string("the wizard to leave the ") + PageName(from) + " page");
    // The lambda can store an index in result and still return false, so result counts only when
    // the wait itself succeeded.
    return ok ? result : kNoPage;
}

std::string Stamp(const std::string& path)
{
    WORD d = 0, t = 0;
    return GetFileDosTime(path, &d, &t) ? FormatDosStamp(d, t).substr(0, 19) : "?";
}

bool FullPath(const std::string& s)
{
    // A drive letter or a leading backslash makes a path full: "C:\App" is, "Tools\Extra" is not.
    // Both size tests guard the indexing, and an empty string is not full.
    return (s.size() >= 2 && s[1] == ':') || (!s.empty() && s[0] == '\\');
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // A string shorter than the prefix compares as unequal, so no length test is needed. Callers
    // pass the keyword with its blank, and the matching substr offset is that length, 9 for
    // "CopyFile ".
    return s.compare(0, strlen(prefix), prefix) == 0;
}

// What stands behind one log line.
void DescribeLine(const std::string& line)
{
    Print("  " + line);
    const std::string programs = ProgramsFolder();
    if (StartsWith(line, "CopyFile ")) {
        std::string path = line.substr(9), bytes;
        if (ReadFileBytes(path, &bytes))
            Print("      file, " + std::to_string(bytes.size()) + " bytes, last written " + Stamp(path));
        else
            Print("      (no such file)");
    } else if (StartsWith(line, "CreateFolder ")) {
        std::string dir = line.substr(13);
        // A CreateFolder line holds either a full path or a name relative to the Programs folder;
        // the form of the path tells which.
        std::string path = FullPath(dir) ? dir : programs + "\\" + dir;
        Print(std::string("      ") + (DirExists(path) ? "directory " : "(no directory) ") + path);
    } else if (StartsWith(line, "CreateObject ")) {
        std::string path = programs + "\\" + line.substr(13);
        ShortcutInfo link;
        if (ReadShortcut(path, &link)) {
            Print("      shortcut " + path);
            Print("        target:            " + link.target);
            Print("        arguments:         " + link.arguments);
            Print("        description:       " + link.description);
            Print("        working directory: " + link.workDir);
            Print("        icon:              " +
                  (link.iconPath.empty() ? std::string("(none)")
                                         : link.iconPath + "," + std::to_string(link.iconIndex)));
        } else {
            Print("      (no shortcut) " + path);
        }
    } else if (StartsWith(line, "CreateKey ")) {
        std::string key = line.substr(10);
        for (const std::string& name : RegValueNames(HKEY_LOCAL_MACHINE, key)) {
            std::string value;
            ReadRegString(HKEY_LOCAL_MACHINE, key, name, &value);
            Print("      HKEY_LOCAL_MACHINE\\" + key + " \"" + name + "\" = \"" + value + "\"");
        }
        // A key that exists but has no values prints nothing, so absence is tested separately.
        if (!RegKeyExists(HKEY_LOCAL_MACHINE, key))
            Print("      (no such key)");
    } else if (StartsWith(line, "Rename ")) {
        std::vector<std::string> parts;
        std::string piece;
        for (char c : line.substr(7)) {
            // Splitting at the quotes turns "C:\a.txt" "C:\a.1.bak" into three pieces: the old
            // path, the blank between the quoted names, and the new path. That is why the new name
            // is parts[2]. Empty pieces, such as the one before the first quote, are dropped.
            if (c == '"') {
                if (!piece.empty())
                    parts.push_back(piece);
                piece.clear();
            } else {
                piece += c;
            }
        }
        if (parts.size() >= 3)
            Print("      the earlier " + parts[0] + " is now " + parts[2] +
                  (FileExists(parts[2]) ? "" : " (missing)"));
    }
}

int Usage()
{
    fprintf(stderr, "usage: drive_demo [--password TEXT] SETUP.EXE\n"
                    "       drive_demo --remove PRODUCT\n");
    // Wrong arguments give 2, which scripts can tell from the 1 of a failed run.
    return 2;
}

using testtext::SplitLines;

// After the removal: is what this log line stood for gone (or, for a
// Rename, back under its earlier name)?
void DescribeRemoved(const std::string& line)
{
    std::string what;
    bool done = false;
    if (StartsWith(line, "CopyFile ")) {
        what = "file " + line.substr(9);
        done = !FileExists(line.substr(9));
    } else if (StartsWith(line, "CreateFolder ")) {
        std::string dir = line.substr(13);
        bool full = dir.size() > 1 && (dir[1] == ':' || dir[0] == '\\');
        // The name is resolved as DescribeLine does it, so both reports speak of the same
        // directory.
        if (!full)
            dir = ProgramsFolder() + "\\" + dir;
        what = "directory " + dir;
        done = !DirExists(dir);
    } else if (StartsWith(line, "CreateObject ")) {
        what = "shortcut " + ProgramsFolder() + "\\" + line.substr(13);
        done = !FileExists(ProgramsFolder() + "\\" + line.substr(13));
    } else if (StartsWith(line, "CreateKey ")) {
        what = "registry key HKLM\\" + line.substr(10);
        done = !RegKeyExists(HKEY_LOCAL_MACHINE, line.substr(10));
    } else {
        Print("  " + line + "  (nothing to undo)");
        return;
    }
    Print(std::string(done ? "  removed   " : "  left      ") + what);
}

// Starts the product's registered uninstall command exactly as Windows'
// software removal would (the whole UninstallString as the command line),
// confirms, and prints what went away.
int Remove(const std::string& product)
{
    const std::string key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product;
    std::string command;
    if (!ReadRegString(HKEY_LOCAL_MACHINE, key, "UninstallString", &command)) {
        fprintf(stderr, "drive_demo: %s is not installed (no HKLM\\%s)\n", product.c_str(), key.c_str());
        return 1;
    }
    Print("UninstallString: " + command);
    // The log path is everything after the first blank, so it may itself contain blanks, but the
    // program's path may not. "C:\windows\zaprem.exe C:\My App\install.log" gives "C:\My
    // App\install.log".
    const std::string::size_type space = command.find(' ');
    const std::string logPath = space == std::string::npos ? "" : command.substr(space + 1);
    std::string log;
    // The log has to be read before the uninstaller starts, because the removal may delete it and
    // its lines are needed for the report at the end.
    ReadFileBytes(logPath, &log);
    const std::vector<std::string> lines = SplitLines(log);

    SkipWindowManagerWaits("zaprem.exe");
    Process p;
    if (!p.Start(command))
        return 1;
    MessageBoxInfo box;
    if (!WaitMessageBox(p, &box))
        return 1;
    Print("Message box \"" + box.caption + "\": " + box.text + "  -> Yes");
    if (!AnswerMessageBox(p, box, IDYES))
        return 1;
    // The removal runs between the question and this second box, hence the longer limit of 60000
    // ms.
    if (!WaitMessageBox(p, &box, 60000))
        return 1;
    Print("Message box \"" + box.caption + "\": " + box.text + "  -> OK");
    AnswerMessageBox(p, box, IDOK);
    DWORD code = 1;
    if (!p.WaitExit(&code))
        return 1;
    Print("");
    // The log's existence is looked up only after the uninstaller has ended, so this shows the
    // final state.
    Print("Removed (" + logPath + (FileExists(logPath) ? ", still there" : ", now deleted") + "):");
    for (const std::string& line : lines)
        DescribeRemoved(line);
    return code == 0 ? 0 : 1;
}

}  // namespace

// The wizard is driven by a loop in which WaitChange reports a new page or box and one click
// answers it. The destination noted on the way then leads to the install log, whose lines
// DescribeLine checks against the disk and registry.
int main(int argc, char** argv)
{
    std::string setup;
    // With any other number of arguments "--remove" reaches the loop below, which rejects it for
    // its leading dash.
    if (argc == 3 && !strcmp(argv[1], "--remove"))
        return Remove(argv[2]);
    for (int i = 1; i < argc; ++i) {
        // The argument after "--password" is taken as it is, even if it starts with a dash. As the
        // last argument the option has no value and ends in Usage.
        if (!strcmp(argv[i], "--password") && i + 1 < argc) {
            g_password = argv[++i];
            g_havePassword = true;
        } else if (setup.empty() && argv[i][0] != '-') {
            setup = argv[i];
        } else {
            return Usage();
        }
    }
    if (setup.empty())
        return Usage();
    if (setup[0] == '/')
        setup = WinePath(setup);
    char full[MAX_PATH];
    if (!GetFullPathNameA(setup.c_str(), sizeof full, full, nullptr) || !FileExists(full)) {
        fprintf(stderr, "drive_demo: no installer at %s\n", setup.c_str());
        return 1;
    }
    setup = full;
    // GetFullPathNameA has made the path absolute, so there is a backslash to split at.
    // "C:\x\SETUP.EXE" gives the directory "C:\x" and the name "SETUP.EXE".
    const std::string dir = setup.substr(0, setup.find_last_of('\\'));
    const std::string exeName = setup.substr(setup.find_last_of('\\') + 1);
    SkipWindowManagerWaits(exeName);

    Process p;
    Print("Starting " + setup);
    if (!p.Start(Quote(setup), dir))
        return 1;

    std::string destination;
    // Starting from kNoPage makes the first page shown count as a change.
    int page = kNoPage;
    bool finished = false;
    // Each pass handles one page or one box. The limit of 40 ends the run if the wizard goes round
    // in circles.
    for (int steps = 0; steps < 40 && !finished; ++steps) {
        MessageBoxInfo box;
        int now = WaitChange(p, page, &box);
        if (now == kNoPage)
            return 1;
        if (now == kExited) {
            fprintf(stderr, "drive_demo: the installer ended before its last page\n");
            return 1;
        }
        if (now == kBox) {
            Print("Message box \"" + box.caption + "\":");
            PrintBlock(box.text, "    ");
            // Only the closing warning lets the installation go on.
            bool warning = box.caption == "Install" && box.text.find("could not be installed") != std::string::npos;
            // A box with an OK button gets OK; one without, such as a Yes/No question, is answered
            // No.
            Click(box.hwnd, Child(box.hwnd, IDOK) ? IDOK : IDNO);
            // Without this wait the next WaitChange could find the same box again and report it
            // twice.
            p.WaitFor([&]() { return !IsWindow(box.hwnd) || !IsWindowVisible(box.hwnd); }, "the box to close");
            if (!warning) {
                fprintf(stderr, "drive_demo: the installer refused to go on\n");
                // Gives the installer up to five seconds to end by itself; the outcome does not
                // matter, as the run has failed already.
                p.WaitExit(nullptr, 5000);
                return 1;
            }
            page = kNoPage;   // whatever page comes next is news
            continue;
        }
        page = now;
        WizardState s = ReadWizard(p);
        Print(std::string("Page: ") + GetText(s.page, kIdPageTitle) + "   [" + s.caption + "]");
        switch (page) {
        case kWelcome:
            for (int id : {204, 205, 206, 207, 208})
                Print("    " + GetText(s.page, id));
            break;
        case kPassword:
            if (!g_havePassword) {
                fprintf(stderr, "drive_demo: the installer asks for a password; give --password\n");
                return 1;
            }
            SetText(s.page, IDC_PASSWORD, g_password);
            break;
        case kReadme:
        case kLicense:
            PrintBlock(GetText(s.page, IDC_VIEWER), "    | ");
            if (page == kLicense) {
                // The box is ticked before the common click on Next below.
                SetCheck(s.page, IDC_ACCEPT_LICENSE, true);
                Print("    [x] " + GetText(s.page, IDC_ACCEPT_LICENSE));
            }
            break;
        case kDestination:
            // The path is noted here because the install log and the file listing are looked up in
            // it after the installer has ended.
            destination = GetText(s.page, IDC_DESTINATION);
            Print("    " + GetText(s.page, IDC_PAGE_TEXT1));
            Print("    " + destination);
            break;
        case kReady:
            Print("    " + GetText(s.page, IDC_PAGE_TEXT1));
            break;
        case kCompleted:
            Print("    " + GetText(s.page, IDC_PAGE_TEXT1));
            finished = true;
            break;
        }
        Print(std::string("  -> ") + (page == kCompleted ? s.nextText : TextOf(Child(s.wizard, kIdNext))));
        if (!Click(s.wizard, kIdNext))
            return 1;
    }
    DWORD code = 1;
    // The exit is awaited only if the last page was reached and its button pressed; after 40 steps
    // without it the wizard may still be open.
    if (!finished || !p.WaitExit(&code)) {
        fprintf(stderr, "drive_demo: the wizard did not come to its end\n");
        return 1;
    }
    Print("The installer ended with exit code " + std::to_string(code) + ".");

    const std::string logPath = destination + "\\install.log";
    std::string log;
    if (!ReadFileBytes(logPath, &log)) {
        fprintf(stderr, "drive_demo: no install log at %s\n", logPath.c_str());
        return 1;
    }
    Print("");
    Print("Installed (" + logPath + ", newest first):");
    for (const std::string& line : SplitLines(log))
        DescribeLine(line);
    // The uninstaller has no log line of its own.
    const std::string zaprem = WindowsDir() + "\\ZAPREM.EXE";
    std::string bytes;
    if (ReadFileBytes(zaprem, &bytes))
        Print("  (uninstaller) " + zaprem + ", " + std::to_string(bytes.size()) + " bytes");
    Print("");
    Print("Files in " + destination + ":");
    // The tree is walked with a stack instead of recursion. A directory's own files are printed
    // before those of its subdirectories, and an empty directory does not show up at all.
    std::vector<std::string> pending = {destination};
    while (!pending.empty()) {
        std::string d = pending.back();
        pending.pop_back();
        for (const std::string& n : ListDir(d)) {
            std::string path = d + "\\" + n;
            if (DirExists(path)) {
                pending.push_back(path);
            } else {
                std::string bytes;
                ReadFileBytes(path, &bytes);
                Print("  " + path + "  " + std::to_string(bytes.size()) + " bytes  " + Stamp(path));
            }
        }
    }
    // The listing is printed whatever the installer returned, but any exit code of its own other
    // than 0 makes this 1.
    return code == 0 ? 0 : 1;
}
