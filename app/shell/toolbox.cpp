#include "toolbox.h"

// TODO: the tool boxes come with their module.
void OpenNavToolBoxes() {}
void CloseToolBoxes() {}
void ShowToolBoxes(BOOL) {}
