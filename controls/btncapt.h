// The captions of the standard buttons.
#pragma once

#include <windows.h>

// The caption of button id 1-7 (IDOK .. IDNO): string 83 + id of the module, or of the USER module
// when module is 0, at most 16 bytes with the NUL. The count copied, or 0.
int GETBTNCAPTION(HINSTANCE module, int id, char* buffer);
