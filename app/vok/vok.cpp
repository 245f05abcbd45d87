// The program's start-up table: each module's static objects, in link order.
#include "shellmod.h"

VOK_STARTUP_TABLE = {VOK_PROGRAM_MODULES, {NULL, NULL, NULL}};
