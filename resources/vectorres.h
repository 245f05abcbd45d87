// Resource ids of the vector layer and its measuring tools.
#pragma once

#define IDS_VECTOR_CAPTION 70
#define IDS_CHAIN_IN_POLYGON 101

// Cursors of the measuring tools.
#define IDC_AREATOOL 8
#define IDC_AZIMUTHTOOL 14

// The azimuth bar (110) and the Computations dialog (109).
#define IDD_COMPUTATIONS 109
#define IDD_AZIMUTHBAR 110
#define IDC_DIRECT 109
#define IDC_INVERSE 110
#define IDC_PERIMETER 109
#define IDC_AREA 110
#define IDC_LASTDIST 111
#define IDC_CUMULDIST 510
#define IDC_INTERNATIONAL 398
#define IDC_IMPERIAL 399
#define IDC_UNIT1 511
#define IDC_UNIT2 512
#define IDC_BARSHEETS 6600
#define IDC_BARNAVIGATION 6604
#define IDC_COMPCLOSE 332

// Unit names.
#define IDS_METRES 624
#define IDS_KILOMETRES 625
#define IDS_FEET 626
#define IDS_MILES 627
