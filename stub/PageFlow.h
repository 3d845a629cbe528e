// The wizard's page flow without windows: which page Next and Back lead to,
// and whether Next may leave the licence and password pages. CWizardDlg reads
// the inputs from its controls, asks here, and then does the window work.
#pragma once

#include <stdint.h>

// Page indices; the page with index i comes from template IDD_TEMPLATE_BASE + 2 + i.
enum
{
    kPageWelcome = 0,
    kPagePassword = 1,
    kPageReadme = 2,
    kPageLicense = 3,
    kPageDestination = 4,
    kPageReady = 5,
    kPageCompleted = 6,
    kPageCount = 7
};

// The record's switches for the optional pages; a page is skipped only when
// its value is 0.
struct PageSwitches
{
    int askPassword;
    int showReadme;
    int showLicense;
};

// What Next does on the current page.
enum NextAction
{
    kNextRefuseLicense,    // licence not accepted: warn, stay
    kNextRefusePassword,   // wrong password: warn, stay
    kNextShowPage,         // move to NextDecision::page
    kNextInstall,          // run the installation, then show the completed page
    kNextFinish            // end the program
};

struct NextDecision
{
    NextAction action;
    int page;              // the page to show (kNextShowPage, kNextInstall); else the current one
};

// What the pages hold when Next is pressed. Only the fields of the current
// page are looked at: licenseAccepted on the licence page, password on the
// password page (null counts as the empty text).
struct PageEntries
{
    int licenseAccepted;
    const char* password;
};

// The page after `current` (0 to 4) with the switched-off pages skipped.
int NextPageAfter(int current, const PageSwitches& switches);

// The page before `current` with the switched-off pages skipped; `current`
// itself when it is 0 or less.
int PageBefore(int current, const PageSwitches& switches);

// 1 when the typed text's CRC-32, started from the shared password start
// value, equals the record's check value.
int PasswordMatches(const char* typed, uint32_t passwordCheck);

NextDecision DecideNext(int current, const PageSwitches& switches, const PageEntries& entries,
                        uint32_t passwordCheck);
