// Resource ids of the vector editing tool boxes.
#pragma once

// Templates: 20-byte control records, as the navigation tool boxes'.
#define IDR_VECRIBBON 6051
#define IDR_VECPALETTE 6101

// Ribbon controls.
#define IDC_VECLAYER 6406
#define IDC_VECLINE 6407
#define IDC_VECBRUSH 6408
#define IDC_VECSAVE 6410
#define IDC_VECSNAP 6602
#define IDC_VECSNAPLABEL 6603
#define IDC_VECCONFIRM 6606
#define IDC_VECCONFIRMLABEL 6607
#define IDC_VECCLOSE 332
