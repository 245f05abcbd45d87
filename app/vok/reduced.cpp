// The reduced edition of the program.
#include "edition.h"

BOOL IsFullEdition() { return FALSE; }
