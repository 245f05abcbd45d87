// Resource ids of the status window, the map sheets window and the Locate dialog.
#define IDS_PANE_IMAGENUMBER 290
#define IDS_PANE_SCALE 291
#define IDS_PANE_DATUM 292  // 292 + datum
#define IDS_PANE_PHI 296
#define IDS_PANE_LAMBDA 297
#define IDS_PANE_LAT 298
#define IDS_PANE_LONG 299
#define IDS_PANE_UTMCM 300
#define IDS_PANE_MTMCM 301
#define IDS_PANE_X 302
#define IDS_PANE_Y 303

// The map sheets window: the four number statics 500-503.
#define IDD_MAPSHEETS 127
#define IDC_SHEET1M 500
#define IDC_SHEET250K 501
#define IDC_SHEET50K 502
#define IDC_SHEET20K 503
