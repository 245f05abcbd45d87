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
