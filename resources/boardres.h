// Resource ids of the overlay board, the frame grab and the picture adjustments.
#pragma once

#define IDR_BOARDMODELS 74
#define IDS_BOARDNOTINIT 194
#define IDS_BOARDNOTFOUND 195

// Print, copy and save of the map window.
#define IDD_PRINTABORT 101
#define IDD_SAVEBMP 113
#define IDD_PRINT 138
#define IDC_PRINTER 552
#define IDS_SAVEFILE 592
#define IDS_TOPRINT 640
#define IDS_PRINTDOC 641
#define IDS_PRINTFAILED 642
#define IDS_PRINTAPPABORT 643
#define IDS_PRINTUSERABORT 644
#define IDS_PRINTNODISK 645
#define IDS_PRINTNOMEMORY 646
#define IDS_PRINTCAPTION 647

// Picture adjustments: the Colours window.
#define IDD_COLORS 145
#define IDC_COLORRESTORE 330
#define IDC_COLORACCEPT 331
#define IDC_COLORCLOSE 332
#define IDC_COLORBAR 580      // 580-586: hue, brightness, saturation, contrast, red, green, blue
#define IDC_COLORPERCENT 587  // 587-593: their percentages
#define IDC_COLORATTENUATED 594
