// Resource ids of the navigation index and the navigation engine.
#pragma once

#define IDR_INDEXPREFIXES 80
#define IDR_INDEXNOTICE 83
#define IDD_NAVINDEX 129

#define IDS_NONAVIGATION 129
#define IDS_NOPROGRAMDIR 131
#define IDS_LOADINDEX 132
#define IDS_NOTTHISDISC 133
#define IDS_ASKCALIBRATION 134
#define IDS_LOADINDEXFIRST 135
#define IDS_NAVIGATION 352
#define IDS_NOTCOVERED 353

// Controls of dialog 129.
#define IDC_INDEXLIST 240
#define IDC_INDEXPATH 241
#define IDC_INDEXDIRS 242
#define IDC_INDEXTITLE 243
#define IDC_INDEXTERRITORY 244
#define IDC_INDEXHELP 998
