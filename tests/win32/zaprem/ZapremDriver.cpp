/*
 * Takes the program under test through its message boxes in a fixed order and samples its progress
 * dialog between them. RunZaprem fills *run step by step, so after a false return the steps
 * already passed keep their values.
 */
#include "ZapremDriver.h"

#include "uninstaller/resource.h"

#include <stdio.h>

namespace zt {

HWND FindProgress(const gd::Process& p)
{
    // Message boxes share the class #32770, so the two controls tell the progress dialog apart.
    for (HWND w : p.TopWindows(false))
        if (gd::ClassOf(w) == "#32770" && gd::Child(w, IDC_PROGRESS_LINE1) && gd::Child(w, IDC_PROGRESS_PERCENT))
            return w;
    return nullptr;
}

ProgressInfo ReadProgress(const gd::Process& p)
{
    ProgressInfo info;
    HWND w = FindProgress(p);
    if (!w)
        return info;
    info.found = true;
    info.shown = gd::IsShown(w);
    info.caption = gd::TextOf(w);
    info.line1 = gd::TextOf(gd::Child(w, IDC_PROGRESS_LINE1));
    info.line2 = gd::TextOf(gd::Child(w, IDC_PROGRESS_LINE2));
    info.percent = gd::TextOf(gd::Child(w, IDC_PROGRESS_PERCENT));
    return info;
}

bool RunZaprem(const std::string& commandLine, int answer, ZapremRun* run)
{
    gd::Process p;
    if (!p.Start(commandLine))
        return false;
    if (!gd::WaitMessageBox(p, &run->confirm)) {
        p.PrintScreen("no confirmation from: " + commandLine);
        return false;
    }
    // Sampled before the answer, since Yes lets the program go on and open the dialog.
    run->progressBeforeAnswer = FindProgress(p) != nullptr;
    if (!gd::AnswerMessageBox(p, run->confirm, answer))
        return false;
    if (answer == IDYES) {
        if (!gd::WaitMessageBox(p, &run->closing)) {
            p.PrintScreen("no closing message from: " + commandLine);
            return false;
        }
        // Must precede the OK, after which the program can exit and its windows vanish.
        run->progress = ReadProgress(p);
        if (!gd::AnswerMessageBox(p, run->closing, IDOK))
            return false;
    }
    run->exited = p.WaitExit(&run->exitCode);
    return run->exited;
}

bool WriteLog(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    // {"a", "b"} becomes "a\r\nb\r\n"; no lines give empty text.
    for (const std::string& line : lines)
        text += line + "\r\n";
    return gd::WriteFileBytes(path, text);
}

}  // namespace zt
