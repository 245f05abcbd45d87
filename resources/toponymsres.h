// Resource ids of the toponyms: the family editor, the import, the locate and choice dialogs.
#pragma once

#define IDS_TOPOFORMAT 42
#define IDS_TOPOCOORDS 43
#define IDS_NODISKSPACE 44
#define IDS_KIND_FAMILY 72
#define IDS_FUSEFAMILY 95
#define IDS_DELETETOPONYMS 96
#define IDS_MERGEFAMILY 464
#define IDS_DELETEFAMILY 465
#define IDS_FILEVERIFY 466
#define IDS_IMPORTTOPONYMS 467
#define IDS_INDEXBUILDER 469

#define IDD_TOPOFAMILY 112
#define IDD_TOPOIMPORT 114
#define IDD_TOPOLOCATE 125
#define IDD_TOPOCHOICE 128
