// Resource ids of the calibration tool box and the calibration window.
#pragma once

// The tool box's template (20-byte control records) and its controls.
#define IDR_CALIBRATIONBOX 6000
#define IDC_CALDISCS 6403
#define IDC_CALFORMATS 6404
#define IDC_CALIBRATE 6405
#define IDC_CALHELP 98

// The calibration window: five marker panes (top-left, top-right, bottom-left, bottom-right,
// centre), the frames around them and the frame of the OK and Cancel buttons.
#define IDD_CALIBRATION 105
#define IDC_CALPANE 260
#define IDC_CALFRAME 270
#define IDC_CALBUTTONFRAME 275

#define IDS_CENTREDIFF 37
#define IDS_CORNERDIFF 38

// The window's background pattern and the drag cursor.
#define IDB_CALPATTERN 90
#define IDC_CALDRAG 17
