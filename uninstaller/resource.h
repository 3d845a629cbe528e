// Resource and control ids of the uninstaller zaprem. The dialog template
// (zaprem.rc) and the code share these numbers; nothing else defines them.
// Plain #defines, because windres reads this header too.
#pragma once

// The progress dialog and its four controls.
#define IDD_PROGRESS            1014
#define IDC_PROGRESS_LINE1      249
#define IDC_PROGRESS_LINE2      250
#define IDC_PROGRESS_FRAME      251
#define IDC_PROGRESS_PERCENT    252

// Program icon
#define IDI_ZAPREM              1
