// The library's process state, for tests: the context, the hook handle, the map window and the
// navigation directory.
#pragma once

#include <string>

#include "win/types.h"

namespace azulon {

// Back to the state at load: context zero-filled, no hook, no map window, no directory.
void reset_state();

HWND map_window();
const std::string& navigation_directory();

}  // namespace azulon
