// Drives one run of the uninstaller from outside: starts it with an exact
// command line, reads and answers its confirmation, and reads what it shows
// afterwards (its closing or error message and its progress window, which is
// hidden but still readable while that message is up).
#pragma once

#include "GuiDriver.h"

#include <string>
#include <vector>

namespace zt {

struct ProgressInfo
{
    bool found = false;
    bool shown = false;
    std::string caption;
    std::string line1;
    std::string line2;
    std::string percent;
};

struct ZapremRun
{
    gd::MessageBoxInfo confirm;
    bool progressBeforeAnswer = false;  // a progress window existed while asked
    gd::MessageBoxInfo closing;         // the message after Yes (empty after No)
    ProgressInfo progress;              // read while the closing message is up
    DWORD exitCode = 0xdead;
    bool exited = false;
};

// The progress dialog among the windows of the process (hidden ones too).
HWND FindProgress(const gd::Process& p);
ProgressInfo ReadProgress(const gd::Process& p);

// Starts commandLine, answers the confirmation with answer (IDYES or IDNO)
// and, after Yes, waits for the next message box, reads the progress
// window and presses OK. Records everything in *run. Returns false (after
// printing what was on screen) when the program did not behave as a run
// can: no confirmation, no closing message, no exit.
bool RunZaprem(const std::string& commandLine, int answer, ZapremRun* run);

// Writes the lines each ended with CR LF, as the installer writes its log.
bool WriteLog(const std::string& path, const std::vector<std::string>& lines);

}  // namespace zt
