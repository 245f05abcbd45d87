/*
 * Defines the shared instance handles, both 0 until the program sets them.
 */
#include "framewk.h"

HINSTANCE hInst = 0;
HINSTANCE hPrevInst = 0;
