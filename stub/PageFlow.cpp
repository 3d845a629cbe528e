/*
 * Decides which wizard page follows Next or Back, and whether Next may leave the current one. The
 * functions keep no state: the page, switches and entries come in as arguments, and DecideNext
 * returns an action with a page for the caller to carry out.
 */
#include "stub/PageFlow.h"

#include "package/Constants.h"
#include "package/FieldReader.h"

int NextPageAfter(int current, const PageSwitches& switches)
{
    int page = current + 1;
    // Each skip is applied at most once, in page order, so a run of switched-off
    // pages is crossed in one step.
    if (page == kPagePassword && switches.askPassword == 0)
        page++;
    if (page == kPageReadme && switches.showReadme == 0)
        page++;
    if (page == kPageLicense && switches.showLicense == 0)
        page++;
    return page;
}

int PageBefore(int current, const PageSwitches& switches)
{
    if (current <= kPageWelcome)
        return current;
    // The skips run in the reverse of NextPageAfter's order. With all three pages off, a step back
    // onto the license page falls through readme and password to the page before them.
    int page = current - 1;
    if (page == kPageLicense && switches.showLicense == 0)
        page--;
    if (page == kPageReadme && switches.showReadme == 0)
        page--;
    if (page == kPagePassword && switches.askPassword == 0)
        page--;
    return page;
}

int PasswordMatches(const char* typed, uint32_t passwordCheck)
{
    return StringCrc32(typed ? typed : "", kPasswordCheckStart) == passwordCheck ? 1 : 0;
}

NextDecision DecideNext(int current, const PageSwitches& switches, const PageEntries& entries,
                        uint32_t passwordCheck)
{
    // A refusal changes only the action, so the page stays the current one.
    NextDecision decision = { kNextShowPage, current };
    if (current == kPageLicense && !entries.licenseAccepted)
        decision.action = kNextRefuseLicense;
    else if (current == kPagePassword && !PasswordMatches(entries.password, passwordCheck))
        decision.action = kNextRefusePassword;
    else if (current < kPageReady)
        decision.page = NextPageAfter(current, switches);
    else if (current == kPageReady)
    {
        decision.action = kNextInstall;
        decision.page = kPageCompleted;
    }
    else
        decision.action = kNextFinish;
    return decision;
}
