// Shared by the damaged-package and fault tests: the rows of the
// reliability table, snapshots of the places an installation may and may
// not touch, and one run of the real stub, driven from outside.
//
// Each case states its expected outcome as a list of facts and observes the
// same kinds of facts from what the program did; it passes when the lists
// are equal. Both lists go into the table that docs/reliability.md is made
// from.
#pragma once

#include "GuiDriver.h"
#include "PackageImage.h"
#include "Wizard.h"

#include <map>
#include <string>
#include <vector>

namespace hostile {

// Bound of every wait of a case.
const int kCaseWaitMs = 20000;

const char kDamagedText[] =
    "The installation package is damaged or incomplete. Please obtain a new copy of it.";
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// ---- The table

// Rows, one per case, appended to a tab-separated file as they are decided
// (the file is started afresh by the first row of a run).
class Results
{
public:
    explicit Results(const std::string& path) : m_path(path) {}
    void Add(const std::string& section, const std::string& name, const std::string& input,
             const std::vector<std::string>& expected, const std::vector<std::string>& observed);
    // A case this machine cannot stage: its row says why and counts as not run.
    void NotRun(const std::string& section, const std::string& name, const std::string& input,
                const std::vector<std::string>& expected, const std::string& why);

private:
    void Write(const std::string& row);

    std::string m_path;
    bool m_started = false;
};

std::string Join(const std::vector<std::string>& items, const std::string& separator);

// ---- Places

// Files and directories (with size and write time) below the watched roots
// and the subkeys of the Uninstall key, as one map from name to state.
typedef std::map<std::string, std::string> Snapshot;

struct Watch
{
    std::vector<std::string> trees;     // watched with everything below them
    Snapshot Take() const;
};

// What every case watches: the whole of drive C: (Windows directory,
// program files, the Programs folder, the scratch directories).
Watch StandardWatch();

// What changed from before to after, leaving out every name equal to or
// below one of `allowed` (ASCII case ignored), one text per change.
std::vector<std::string> Changes(const Snapshot& before, const Snapshot& after,
                                 const std::vector<std::string>& allowed);
// `nothing` when there are no changes, else "written: ..." (a few of them).
std::string WritesFact(const std::vector<std::string>& changes, const char* nothing);

// The Programs folder as it was when the test started (a fault case may
// take the registry value away).
const std::string& ProgramsFolderAtStart();

// ---- Packages

// A fixture package, taken apart, with what each body holds (inflated for
// a file's body). error is empty when the package was read and parsed and
// comes together again byte for byte.
struct Fixture
{
    std::string bytes;
    PackageImage image;
    std::map<std::string, std::string> inflated;   // by body name
    std::string error;
};
Fixture ReadFixture(const std::string& path);

// ---- One run of the stub

// What appeared first after the start.
enum class Sight { Message, Wizard, Exited, Nothing };

// Waits until the process shows a message box or the wizard, or ends.
Sight WaitFirstSight(gd::Process& p, gd::MessageBoxInfo* box, int timeoutMs = kCaseWaitMs);

// The facts of a message box: "damaged message" for the damaged text with
// caption Install and one OK button, else the box described.
std::string MessageFact(const gd::MessageBoxInfo& box);

// Waits for the end: "exit 0", "exit 0x...", or "no exit within 20 s (killed)".
std::string ExitFact(gd::Process& p);

// The warning text the stub shows after a run in which these items failed.
std::string FailureWarningText(const std::vector<std::string>& items);

// The items of a failed-files warning, when the box has the stub's form.
bool ParseWarning(const gd::MessageBoxInfo& box, std::vector<std::string>* items);

// A failed item as the table shows it: relative to the destination, the
// Windows directory as %WINDOWS%, a long path by its length.
std::string ShortItem(const std::string& item, const std::string& destination);

// Cancel on the wizard and Yes to the question: "cancelled, exit 10", or
// what went wrong.
std::string CancelFact(gd::Process& p);

// A scratch directory holding a copy of stub.exe (and the package as
// install.1, or a self-extracting setup.exe).
class Scratch
{
public:
    Scratch(const std::string& dir, const std::string& stubPath);
    ~Scratch();
    const std::string& Dir() const { return m_dir; }
    // Writes install.1 (and removes a setup.exe), or writes setup.exe (and
    // removes install.1).
    bool PutPackage(const std::string& bytes);
    bool PutSetup(const std::string& bytes);
    bool RemovePackage();
    bool Start(gd::Process* p) const;
    // With arguments behind the program's name (" /S").
    bool Start(gd::Process* p, const std::string& arguments) const;
    const std::string& StubBytes() const { return m_stub; }

private:
    std::string m_dir;
    std::string m_stub;
    std::string m_exe;   // the program started: stub.exe or setup.exe
};

// The file's bytes, or "<none>".
std::string Contents(const std::string& path);

}  // namespace hostile
