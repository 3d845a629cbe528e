/*
 * Plays the user of the installer wizard from the test's process. The short helpers press one
 * button and deal with the box that follows; DriveInstall goes through a whole installation. It
 * presses Next page by page until the Ready page, then waits for the first of three outcomes: a
 * files-in-use window, a message box or the completed page. The first step that fails is described
 * in run.trouble and ends the drive.
 */
#include "Wizard.h"

#include "stub/resource.h"

namespace gd {

bool Next(const Process& p)
{
    return Click(FindWizard(p), IDC_NEXT);
}

bool Back(const Process& p)
{
    return Click(FindWizard(p), IDC_BACK);
}

// The chain stops at the first failure. The box stays filled in after it is closed, so the caller
// can still check its text.
bool NextExpectingBox(const Process& p, MessageBoxInfo* box)
{
    return Next(p) && WaitMessageBox(p, box) && AnswerMessageBox(p, *box, IDOK);
}

// Succeeds only if the program also ends by itself with the expected code; a time-out in WaitExit
// kills it and counts as failure.
bool CancelYes(Process& p, unsigned long expected)
{
    MessageBoxInfo box;
    DWORD code = 1;
    return Click(FindWizard(p), IDCANCEL) && WaitMessageBox(p, &box) && AnswerMessageBox(p, box, IDYES) &&
           p.WaitExit(&code) && code == expected;
}

InstallRun DriveInstall(Process& p, const std::string& destination)
{
    InstallRun run;
    // At most one visit to each page before the installation.
    for (int step = 0; step < 8; ++step) {
        HWND wizard = nullptr;
        int page = kNoPage;
        if (!p.WaitFor(
                [&]() {
                    wizard = FindWizard(p);
                    // A disabled wizard or an open box means a modal window is in the way. Sync
                    // lets the wizard finish earlier messages, so that the page read next is
                    // settled.
                    if (!wizard || !IsWindowEnabled(wizard) || FindMessageBox(p) || !Sync(wizard))
                        return false;
                    page = PageIndex(VisiblePage(wizard));
                    return page != kNoPage;
                },
                "a wizard page", kWaitMs)) {
            run.trouble = FindMessageBox(p) ? "an unexpected message box" : "no wizard page";
            return run;
        }
        if (page == kPassword || page == kCompleted) {
            run.trouble = std::string("unexpected ") + PageName(page) + " page";
            return run;
        }
        HWND shown = VisiblePage(wizard);
        if (page == kLicense && !SetCheck(shown, IDC_ACCEPT_LICENSE, true)) {
            run.trouble = "cannot accept the licence";
            return run;
        }
        if (page == kDestination && !destination.empty() && !SetText(shown, IDC_DESTINATION, destination)) {
            run.trouble = "cannot set the destination";
            return run;
        }
        if (!Click(wizard, kIdNext)) {
            run.trouble = std::string("cannot press Next on the ") + PageName(page) + " page";
            return run;
        }
        // Next on this page starts the installation, whose outcomes are awaited below, so the
        // page-change wait is skipped.
        if (page == kReady)
            break;
        // Next moves on at once; wait until the page has changed.
        if (!p.WaitFor([&]() { return PageIndex(VisiblePage(FindWizard(p))) != page || FindMessageBox(p); },
                       "the page after the " + std::string(PageName(page)) + " page", kWaitMs)) {
            run.trouble = std::string("stuck on the ") + PageName(page) + " page";
            return run;
        }
    }

    // The installation: a warning, or straight to the completed page; or,
    // before the commit, the window of files in use.
    HWND inUse = nullptr;
    bool done = p.WaitFor(
        [&]() {
            // The files-in-use window is known by its list control, not by its caption. inUse is
            // captured by reference, so the code after the wait can tell which outcome ended it.
            for (HWND w : p.TopWindows())
                if (Child(w, IDC_IN_USE_NAMES) && Sync(w))
                    inUse = w;
            if (FindMessageBox(p) || inUse)
                return true;
            HWND w = FindWizard(p);
            return w && IsWindowEnabled(w) && PageIndex(VisiblePage(w)) == kCompleted;
        },
        "the end of the installation", kWaitMs);
    if (!done) {
        run.trouble = "the installation did not end within 20 s";
        return run;
    }
    if (inUse) {
        run.inUse = GetText(inUse, IDC_IN_USE_NAMES);
        if (!Click(inUse, IDCANCEL))
            run.trouble = "cannot cancel the files-in-use window";
        // Returns without waiting for what follows the cancel; the caller has to follow the
        // program from here.
        return run;
    }
    if (FindMessageBox(p)) {
        // The box is already up, so this wait mainly fills run.warning for the caller.
        run.warned = WaitMessageBox(p, &run.warning, kWaitMs);
        if (!run.warned || !AnswerMessageBox(p, run.warning, IDOK)) {
            run.trouble = "cannot answer the message after the installation";
            return run;
        }
    }
    WizardState s;
    // Needed even after a successful wait above: when a message box ended that one, the completed
    // page may appear only once the box is answered.
    if (!WaitPage(p, kCompleted, &s, kWaitMs)) {
        run.trouble = "no completed page";
        return run;
    }
    // Finish is the same control as Next. The program's exit is not awaited here.
    if (!Click(s.wizard, kIdNext))
        run.trouble = "cannot press Finish";
    return run;
}

}  // namespace gd
