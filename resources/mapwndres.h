// Resource ids of the map window.
#pragma once

#define IDC_MAPCURSOR 5      // the default map cursor
#define IDB_CENTREMARKBMP 91 // the centre mark, 11 x 11 monochrome
