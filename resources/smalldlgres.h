// Ids of the small shared dialogs: About, the progress dialog, the colour selector.
#pragma once

#define IDD_ABOUT 100
#define IDC_ABOUTPICTURE 604
#define IDC_ABOUTCLOSE 332
#define IDB_PRODUCT 101

#define IDD_PROGRESS 147
#define IDC_PROGRESSFRAME 531
#define IDC_GAUGE 530

#define IDC_RED 333
#define IDC_GREEN 334
#define IDC_BLUE 335
#define IDC_REDSPIN 336
#define IDC_GREENSPIN 337
#define IDC_BLUESPIN 338
#define IDC_SWATCHES 339
