// Resource and control ids of the framework sample program.
#pragma once

#define IDR_SAMPLE          256     // menu and icon of the frame
#define IDD_ABOUT           1001

#define ID_FILE_EXIT        40001
#define ID_HELP_ABOUT       40002
#define ID_SHOW_NEXT        40003

#define IDC_LABEL           101
#define IDC_NAME            102
#define IDC_ADD             103
#define IDC_ITEMS           104
#define IDC_TABS            105
#define IDC_PAGE_TEXT       106
#define IDC_STATUS          107
#define IDC_ABOUT_TEXT      201

#define IDS_READY           300
