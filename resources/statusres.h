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

// Locate by coordinates.
#define IDD_LOCATE 124
#define IDC_DATUMLIST 285
#define IDC_SCALES 320
#define IDC_FORMATS 321
#define IDC_THEMES 380
#define IDC_SYSTEM 381
#define IDC_SEPARATOR1 382
#define IDC_SEPARATOR2 383
#define IDC_LATDEG 384     // 384-387: degrees, minutes, seconds, decimals of the latitude
#define IDC_LONGDEG 388    // 388-391: the same of the longitude
#define IDC_XINT 392       // 392 X integer part, 393 X decimals, 394 Y integer part, 395 Y decimals
#define IDC_UNIT1 396
#define IDC_UNIT2 397
#define IDC_METRIC 398
#define IDC_IMPERIAL 399
#define IDC_ZONENO 400
#define IDC_ZONECM 401
#define IDC_ZONE 402
#define IDC_HALFDEGREE 403
#define IDS_XAXIS 359
#define IDS_YAXIS 360
#define IDS_OFFLIMITS 363
