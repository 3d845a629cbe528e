// Driving the installer's wizard from outside, as a user would: the buttons
// of the frame, the Cancel question, a message box that follows Next, and a
// whole installation with the defaults. Built on the GUI driver; every wait
// is its bounded poll.
#pragma once

#include "GuiDriver.h"

#include <string>

namespace gd {

// Presses Next (Finish on the last page) or Back of the wizard shown.
bool Next(const Process& p);
bool Back(const Process& p);

// Next, then the message box that it brings up (a refused page, a warning
// after the installation), answered with OK once *box holds what it showed.
bool NextExpectingBox(const Process& p, MessageBoxInfo* box);

// Cancel, and Yes to the question: the program ends with exit code
// expected (10, cancelled by the user, before the installation; 0 once it
// has run).
bool CancelYes(Process& p, unsigned long expected = 10);

// One installation driven through the wizard.
struct InstallRun
{
    bool warned = false;            // a message box came after the ready page
    MessageBoxInfo warning;         // that box (answered with OK)
    // The files-in-use window came up before the commit: the names it
    // listed (one a line); it was answered with Cancel, which ends the run.
    std::string inUse;
    std::string trouble;            // empty when the wizard went through to Finish
};
// Drives the wizard from the page shown to the completed page as a user who
// takes the defaults (licence accepted; destination replaced when given),
// installing on the way, and ends it with Finish (or with Cancel in the
// files-in-use window, when that comes). The exit is left to the caller.
InstallRun DriveInstall(Process& p, const std::string& destination = "");

}  // namespace gd
