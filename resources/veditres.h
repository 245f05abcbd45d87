// Resource ids of the vector editing tools.
#pragma once

// The validation dialog: controls 1 "Accept" and 2 "Cancel".
#define IDD_VALIDATION 102

// Messages of the polygon, node insertion and chain fusion tools (caption IDS_VECTOR_CAPTION).
#define IDS_POLYGON_EXISTS 99
#define IDS_NO_POLYGON_HERE 100
#define IDS_CANNOT_FUSE 102
#define IDS_FUSE_POLYGON 103
#define IDS_FUSE_INFO 104
#define IDS_FUSE_NODE_INFO 105
