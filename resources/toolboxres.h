// Resource ids of the tool boxes and of the theme and scale tools.
#pragma once

// Templates: 20-byte control records.
#define IDR_NAVRIBBON 6050
#define IDR_NAVPALETTE 6100

// Tool-box strings; a control's hint is string 10000 + its id.
#define IDS_TOOLBOXFONT 6000
#define IDS_TBHELP 6001
#define IDS_TBVIDEODISC 6002
#define IDS_TBFORMAT 6003
#define IDS_TBCALIBRATE 6004
#define IDS_TBSNAP 6005
#define IDS_TBNAVIGATE 6006
#define IDS_TBVALIDATE 6007
#define IDS_TBSHEETS 6009
#define IDS_HINTBASE 10000

// The tools' cursors.
#define IDC_SCALETOOL 6
#define IDC_THEMETOOL 7

// Dialogs of the theme and scale tools.
#define IDD_SCALEFORMAT 139
#define IDD_THEME 146
#define IDD_SCALEBOX 148
#define IDC_TBNEXT 310
#define IDC_TBPREV 311
#define IDC_TBSCALES 320
#define IDC_TBFORMATS 321
#define IDC_TBTHEMES 380
