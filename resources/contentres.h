// Ids of the cartographic content's resources.
#pragma once

#define IDS_NOTBMP 40
