// What the installation run tells the window that shows its progress. The
// wizard implements it over the progress dialog; a run without a window
// passes none. The operations do nothing unless overridden.
#pragma once

class CInstallProgress
{
public:
    virtual ~CInstallProgress() {}

    // line 0 is the first text line, 1 the second.
    virtual void SetText(int line, const char* text) {}
    // position of total steps are done; 0 <= position <= total, total >= 1.
    virtual void SetPosition(int position, int total) {}
    // Asked between the files while they are staged: 1 when the user has
    // cancelled the run (the window asks first).
    virtual int Cancelled() { return 0; }
    // The commit starts: it cannot be cancelled any more.
    virtual void EndStaging() {}
    // The run is over: close the window.
    virtual void End() {}
};
