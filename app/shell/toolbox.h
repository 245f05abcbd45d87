// The tool boxes: the navigation ribbon and palette and the other Parts' boxes.
// TODO: this is the interface others use only; the tool boxes come with their module.
#pragma once

#include <windows.h>

// Opens the navigation ribbon and palette (closing other boxes first).
void OpenNavToolBoxes();
// Closes every open tool box; the current tool is cleared.
void CloseToolBoxes();
// Hides (FALSE) or shows again (TRUE) the open tool boxes.
void ShowToolBoxes(BOOL show);
