// Resource and control ids of the installer stub. The dialog templates
// (stub.rc) and the code share these numbers; nothing else defines them.
// Plain #defines, because windres reads this header too.
#pragma once

// Dialog templates. Pages and the progress dialog are addressed through the
// template base (IDD_TEMPLATE_BASE + 2 ... + 9); the frame is named directly.
#define IDD_TEMPLATE_BASE       1000
#define IDD_WIZARD              1001
#define IDD_PAGE_WELCOME        1002
#define IDD_PAGE_PASSWORD       1003
#define IDD_PAGE_README         1004
#define IDD_PAGE_LICENSE        1005
#define IDD_PAGE_DESTINATION    1006
#define IDD_PAGE_READY          1007
#define IDD_PAGE_COMPLETED      1008
#define IDD_PROGRESS            1009
// The package check's window, shown when the check takes a while.
#define IDD_VERIFY              1010
// Files in use before the commit: the applications (or files), Retry, Close, Cancel.
#define IDD_IN_USE              1011

// Wizard frame
#define IDC_BACK                101
#define IDC_NEXT                102
// The Cancel button is the system's IDCANCEL (2).
#define IDC_SEPARATOR           202

// Every page
#define IDC_PAGE_TITLE          202
#define IDC_PAGE_TITLE_LINE     203
#define IDC_PAGE_TEXT1          204
#define IDC_PAGE_TEXT2          205
// Completed page: the configuration files kept as the user changed them
#define IDC_PAGE_TEXT3          209

// Welcome page
#define IDC_PRODUCT_VERSION     206
#define IDC_COMPANY             207
#define IDC_COPYRIGHT           208

// Progress dialog
#define IDC_PROGRESS_LINE1      217
#define IDC_PROGRESS_LINE2      218
#define IDC_PROGRESS_FRAME      219
#define IDC_PROGRESS_PERCENT    220

// Destination page
#define IDC_DESTINATION         221
#define IDC_SCOPE_ALL_USERS     222     // shown for a package of either scope
#define IDC_SCOPE_JUST_ME       223

// Readme and licence pages
#define IDC_VIEWER              238
#define IDC_ACCEPT_LICENSE      239

// Password page
#define IDC_PASSWORD            240

// Package check window
#define IDC_VERIFY_TEXT         241
#define IDC_VERIFY_PERCENT      242

// Files-in-use window (Retry is IDOK, Cancel IDCANCEL)
#define IDC_IN_USE_TEXT         243
#define IDC_IN_USE_NAMES         244
#define IDC_IN_USE_CLOSE        245
#define IDC_IN_USE_ASK          246

// Pictures
#define IDI_STUB                1
#define IDB_SIDE                129
