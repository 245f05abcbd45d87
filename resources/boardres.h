// Resource ids of the overlay board, the frame grab and the picture adjustments.
#pragma once

#define IDR_BOARDMODELS 74
#define IDS_BOARDNOTINIT 194
#define IDS_BOARDNOTFOUND 195
