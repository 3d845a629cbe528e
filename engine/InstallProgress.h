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
    // The run is over: close the window.
    virtual void End() {}
};
