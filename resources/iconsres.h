// Ids of the bitmap library's and the icons' resources.
#pragma once

#define IDS_BMPPATTERN 6
#define IDS_BITMAPWORD 71
#define IDS_BITMAPUSED 88
#define IDS_PENDINGFEATURES 89
#define IDS_CARTOKIND 90
#define IDS_AUXKIND 91
#define IDS_BOTHKINDS 92
#define IDS_NOBITMAP 93
#define IDS_NOICONSHOWN 94
