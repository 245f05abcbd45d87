// The schemas of the program's three databases in the engine's schema form. The build turns them
// into the dictionaries naviginf.dbd, NavigNDX.dbd and usr_db.dbd (mkdict); the data tools create
// empty databases from them.
#pragma once

#include "vista/schema.h"

vista::Schema InternalBaseSchema();   // "naviginf"
vista::Schema NavigIndexSchema();     // "NavigNDX"
vista::Schema UserBaseSchema();       // "usr_db"
