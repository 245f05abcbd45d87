// Resource ids of the vector layer and its measuring tools.
#pragma once

#define IDS_VECTOR_CAPTION 70
#define IDS_CHAIN_IN_POLYGON 101
