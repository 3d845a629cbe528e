// Resource and control ids of the framework test programs.
#pragma once

#define IDD_CONTROLS        1001    // modal: every kind of control
#define IDD_MODELESS        1005    // modeless pop-up
#define IDD_SMALL           1009    // modal, two buttons
#define IDD_CHILD           1010    // child dialog

#define IDC_EDIT            201
#define IDC_LIST            202
#define IDC_STATIC_TEXT     203
#define IDC_COMBO           204
#define IDC_TAB             205
#define IDC_CHECK           206
#define IDC_MULTI           207
#define IDC_MISSING         299     // no control has it

#define IDR_MAIN            256     // menu (and icon) of the default frame
#define ID_FILE_OPEN        40001
#define ID_FILE_EXIT        40002

#define IDB_TEST            300     // 8 x 4 red bitmap

#define IDS_TIP             500
#define IDS_LONG            501     // 200 characters
#define IDS_MISSING         599
